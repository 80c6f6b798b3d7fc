#pragma once

#include <array>
#include <cmath>

// Second-order Butterworth high-pass (bilinear transform) in transposed direct form II,
// double precision, for up to two channels. Until designed it passes the signal unchanged.
class DcBlocker
{
public:
    void design (double cornerHz, double sampleRate) noexcept
    {
        const double k = std::tan (M_PI * cornerHz / sampleRate);
        const double n = 1.0 / (1.0 + M_SQRT2 * k + k * k);
        b0 = n;
        b1 = -2.0 * n;
        b2 = n;
        a1 = 2.0 * n * (k * k - 1.0);
        a2 = n * (1.0 - M_SQRT2 * k + k * k);
        reset();
    }

    void reset() noexcept
    {
        for (auto& s : state)
            s = { 0.0, 0.0 };
    }

    double process (int channel, double v) noexcept
    {
        auto& s = state[(size_t) channel];
        const double out = b0 * v + s[0];
        s[0] = b1 * v - a1 * out + s[1];
        s[1] = b2 * v - a2 * out;
        return out;
    }

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

private:
    std::array<std::array<double, 2>, 2> state {};
};
