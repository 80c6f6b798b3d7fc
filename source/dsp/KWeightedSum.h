#pragma once

#include "KWeighting.h"

#include <array>

// Several signals K-weighted side by side, each lane's squared output added to its sum: the
// inner loop of every BS.1770 measurement here. Inline, so each caller builds it for its own
// instruction set (a meter may use fused multiply-adds; a measurement that decides the sound
// must give the same bits everywhere and may not).
struct KWeightedLane
{
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;   // last two inputs, shelf and high-pass outputs
};

template <int lanes>
inline void kWeightAndSum (const KWeighting& weighting, std::array<KWeightedLane, lanes>& state,
                           const float* const* lane, int numSamples, double* sums) noexcept
{
    const auto& s = weighting.shelf;
    const double a1 = weighting.highPass.a1, a2 = weighting.highPass.a2;
    // Direct form I, the lanes side by side so each state is one vector. Arranged so a sample
    // waits on the previous output for one multiply-subtract per section only: the
    // feed-forward terms and the older output's term are ready before it. The high-pass's
    // numerator is the standard's 1, -2, 1.
    double x1[lanes], x2[lanes], y1[lanes], y2[lanes], z1[lanes], z2[lanes], acc[lanes];
    for (int l = 0; l < lanes; ++l)
    {
        const auto& st = state[(size_t) l];
        x1[l] = st.x1; x2[l] = st.x2; y1[l] = st.y1; y2[l] = st.y2; z1[l] = st.z1; z2[l] = st.z2;
        acc[l] = sums[l];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        for (int l = 0; l < lanes; ++l)
        {
            const double x0 = (double) lane[l][i];
            const double y0 = (s.b0 * x0 + s.b1 * x1[l] + s.b2 * x2[l] - s.a2 * y2[l]) - s.a1 * y1[l];
            const double z0 = ((y2[l] - 2.0 * y1[l] - a2 * z2[l]) + y0) - a1 * z1[l];
            x2[l] = x1[l]; x1[l] = x0;
            y2[l] = y1[l]; y1[l] = y0;
            z2[l] = z1[l]; z1[l] = z0;
            acc[l] += z0 * z0;
        }
    }

    for (int l = 0; l < lanes; ++l)
    {
        state[(size_t) l] = { x1[l], x2[l], y1[l], y2[l], z1[l], z2[l] };
        sums[l] = acc[l];
    }
}
