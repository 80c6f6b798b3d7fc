#pragma once

#include "StereoView.h"

#include <array>
#include <cstddef>

// A biquad in transposed direct form II with double-precision coefficients and state, for up
// to two channels. Used where a float realisation would amplify rounding: shelves and
// high-passes whose poles sit close to 1 (low corners at high sample rates).
class DoubleBiquad
{
public:
    // {b0, b1, b2, a0, a1, a2}, as JUCE's ArrayCoefficients designs them; normalised here.
    void setCoefficients (const std::array<double, 6>& c) noexcept
    {
        const double a0 = c[3];
        b0 = c[0] / a0;
        b1 = c[1] / a0;
        b2 = c[2] / a0;
        a1 = c[4] / a0;
        a2 = c[5] / a0;
    }

    void reset() noexcept
    {
        for (auto& s : state)
            s = { 0.0, 0.0 };
    }

    double process (int channel, double x) noexcept
    {
        auto& s = state[(std::size_t) channel];
        const double y = b0 * x + s[0];
        s[0] = b1 * x - a1 * y + s[1];
        s[1] = b2 * x - a2 * y;
        return y;
    }

    // One sample of each of two channels, as the two lanes of one vector: the same double
    // operations as process() on each channel.
    using Pair = double __attribute__ ((vector_size (16)));
    Pair processPair (Pair x) noexcept
    {
        Pair s0 { state[0][0], state[1][0] }, s1 { state[0][1], state[1][1] };
        const Pair y = b0 * x + s0;
        s0 = b1 * x - a1 * y + s1;
        s1 = b2 * x - a2 * y;
        state[0] = { s0[0], s1[0] };
        state[1] = { s0[1], s1[1] };
        return y;
    }

    // Whole blocks in place, the state kept in registers across the block.
    void processMono (float* samples, std::size_t count) noexcept
    {
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = (float) process (0, (double) samples[i]);
    }

    void processStereo (float* left, float* right, std::size_t count) noexcept
    {
        Pair s0 { state[0][0], state[1][0] }, s1 { state[0][1], state[1][1] };
        for (std::size_t i = 0; i < count; ++i)
        {
            const Pair v { (double) left[i], (double) right[i] };
            const Pair out = b0 * v + s0;
            s0 = b1 * v - a1 * out + s1;
            s1 = b2 * v - a2 * out;
            left[i] = (float) out[0];
            right[i] = (float) out[1];
        }
        state[0] = { s0[0], s1[0] };
        state[1] = { s0[1], s1[1] };
    }

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    std::array<std::array<double, 2>, 2> state {};
};

// Biquads in series over a float block, in place, in double between them: both channels as the
// two lanes of one vector, or the one channel of a mono block.
template <std::size_t N>
inline void processCascade (const std::array<DoubleBiquad*, N>& cascade, StereoView block) noexcept
{
    const auto n = (std::size_t) block.numSamples;
    if (! block.isMono())
    {
        // Both channels in one loop: two independent recursions keep the pipeline busy.
        float* l = block.left;
        float* r = block.right;
        for (std::size_t i = 0; i < n; ++i)
        {
            DoubleBiquad::Pair v { (double) l[i], (double) r[i] };
            for (auto* f : cascade)
                v = f->processPair (v);
            l[i] = (float) v[0];
            r[i] = (float) v[1];
        }
    }
    else
    {
        float* x = block.left;
        for (std::size_t i = 0; i < n; ++i)
        {
            double v = x[i];
            for (auto* f : cascade)
                v = f->process (0, v);
            x[i] = (float) v;
        }
    }
}
