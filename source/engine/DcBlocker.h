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

    void processMono (float* samples, size_t count) noexcept
    {
        for (size_t i = 0; i < count; ++i)
            samples[i] = (float) process (0, (double) samples[i]);
    }

    // Both channels as the two lanes of one vector: the same double operations per channel.
    void processStereo (float* left, float* right, size_t count) noexcept
    {
        using Pair = double __attribute__ ((vector_size (16)));
        Pair s0 { state[0][0], state[1][0] }, s1 { state[0][1], state[1][1] };
        for (size_t i = 0; i < count; ++i)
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

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

private:
    std::array<std::array<double, 2>, 2> state {};
};
