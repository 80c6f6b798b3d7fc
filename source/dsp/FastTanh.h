#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// tanh for float arrays, written without branches so the compiler vectorises the loop:
// tanh(a) = m / (m + 2) with m = expm1(2a), evaluated in double. expm1 uses the usual
// range reduction 2a = k ln2 + r and a polynomial for expm1(r), so small arguments keep their
// full relative precision. The result stays within 2 ulp of std::tanh (checked by a test).
namespace FastTanh
{
    inline double expm1NonNegative (double y) noexcept
    {
        constexpr double log2e = 1.4426950408889634;
        constexpr double ln2hi = 0.6931471803691238, ln2lo = 1.9082149292705877e-10;
        constexpr double shifter = 6755399441055744.0;   // 1.5 × 2^52: rounds to an integer

        const double kShifted = y * log2e + shifter;
        const double k = kShifted - shifter;
        const double r = (y - k * ln2hi) - k * ln2lo;

        double p = 1.0 / 6227020800.0;
        p = p * r + 1.0 / 479001600.0;
        p = p * r + 1.0 / 39916800.0;
        p = p * r + 1.0 / 3628800.0;
        p = p * r + 1.0 / 362880.0;
        p = p * r + 1.0 / 40320.0;
        p = p * r + 1.0 / 5040.0;
        p = p * r + 1.0 / 720.0;
        p = p * r + 1.0 / 120.0;
        p = p * r + 1.0 / 24.0;
        p = p * r + 1.0 / 6.0;
        p = p * r + 0.5;
        p = p * r + 1.0;
        const double expm1r = p * r;

        std::int64_t bits;
        std::memcpy (&bits, &kShifted, sizeof bits);
        const std::int64_t scaleBits = (bits - 0x4338000000000000LL + 1023) << 52;
        double scale;
        std::memcpy (&scale, &scaleBits, sizeof scale);

        // 2^k (expm1(r) + 1) - 1, exact for k = 0.
        return scale * expm1r + (scale - 1.0);
    }

    // Beyond ±10 the float result is ±1 anyway; the clamp keeps 2^k in range.
    inline float clampArgument (float x) noexcept
    {
        x = x < -10.0f ? -10.0f : x;
        return x > 10.0f ? 10.0f : x;
    }

    // For arguments already inside [-10, 10].
    inline float tanhClamped (float x) noexcept
    {
        const double m = expm1NonNegative (2.0 * std::fabs ((double) x));
        return (float) std::copysign (m / (m + 2.0), (double) x);
    }

    inline float tanh (float x) noexcept
    {
        return tanhClamped (clampArgument (x));
    }

    // In place. Two passes, because the compiler vectorises the clamp and the double-precision
    // evaluation separately but not a loop mixing float selects with double arithmetic.
    inline void process (float* data, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            data[i] = clampArgument (data[i]);
        for (int i = 0; i < count; ++i)
            data[i] = tanhClamped (data[i]);
    }
}
