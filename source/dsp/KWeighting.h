#pragma once

#include <algorithm>
#include <cmath>

// The K-weighting of ITU-R BS.1770: a high shelf of about +4 dB above 1.7 kHz (the head's
// effect) followed by the RLB high-pass near 38 Hz. The sections come from their analogue
// prototypes through the bilinear transform, so every rate measures as the standard's
// 48 kHz coefficients do. Below about 3.4 kHz the shelf's corner would lie past Nyquist, where
// the prewarped prototype turns unstable; it is held just under Nyquist there instead.
struct KWeighting
{
    // b0, b1, b2 over 1, a1, a2.
    struct Section { double b0, b1, b2, a1, a2; };

    Section shelf, highPass;

    static KWeighting forRate (double sampleRate) noexcept
    {
        constexpr double pi = 3.14159265358979323846;
        KWeighting k {};

        {
            const double f0 = std::min (1681.974450955533, 0.49 * sampleRate), gainDb = 3.999843853973347, q = 0.7071752369554196;
            const double K = std::tan (pi * f0 / sampleRate);
            const double vh = std::pow (10.0, gainDb / 20.0);
            const double vb = std::pow (vh, 0.4996667741545416);
            const double a0 = 1.0 + K / q + K * K;
            k.shelf = { (vh + vb * K / q + K * K) / a0, 2.0 * (K * K - vh) / a0, (vh - vb * K / q + K * K) / a0,
                        2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0 };
        }
        {
            const double f0 = 38.13547087602444, q = 0.5003270373238773;
            const double K = std::tan (pi * f0 / sampleRate);
            const double a0 = 1.0 + K / q + K * K;
            k.highPass = { 1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0 };
        }
        return k;
    }
};
