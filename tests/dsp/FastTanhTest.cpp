#include "dsp/FastTanh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
    int ulpDistance (float a, float b)
    {
        std::int32_t ia, ib;
        std::memcpy (&ia, &a, sizeof ia);
        std::memcpy (&ib, &b, sizeof ib);
        if ((ia < 0) != (ib < 0))
            return a == b ? 0 : std::numeric_limits<int>::max();
        return std::abs (ia - ib);
    }
}

// The shaper's argument stays well inside ±12; every 61st float there is compared, which
// covers tiny, mid and saturating arguments of both signs (an exhaustive run agrees).
TEST (FastTanh, WithinTwoUlpOfStdTanh)
{
    // Walk the bit patterns of 0 … 12 with a prime stride, both signs.
    std::int32_t twelve;
    const float limit = 12.0f;
    std::memcpy (&twelve, &limit, sizeof twelve);

    std::vector<float> xs, ys;
    for (std::int32_t bits = 0; bits <= twelve; bits += 61)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        xs.push_back (x);
        xs.push_back (-x);
    }
    ys = xs;
    FastTanh::process (ys.data(), (int) ys.size());

    int worst = 0;
    float worstAt = 0.0f;
    for (size_t i = 0; i < xs.size(); ++i)
    {
        const int d = ulpDistance (ys[i], std::tanh (xs[i]));
        if (d > worst)
        {
            worst = d;
            worstAt = xs[i];
        }
    }
    EXPECT_LE (worst, 2) << "at " << worstAt;
}

TEST (FastTanh, SaturatesAndKeepsSignsAndZeros)
{
    struct Row { float x, expected; };
    for (auto row : { Row { 0.0f, 0.0f }, Row { 50.0f, 1.0f }, Row { -1e30f, -1.0f }, Row { 1e-30f, 1e-30f } })
        EXPECT_EQ (FastTanh::tanh (row.x), row.expected) << row.x;
    EXPECT_TRUE (std::signbit (FastTanh::tanh (-0.0f)));
    EXPECT_EQ (FastTanh::tanh (0.5f), -FastTanh::tanh (-0.5f));
}
