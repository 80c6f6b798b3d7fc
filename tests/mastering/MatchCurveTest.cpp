// The match curve from two spectra, and the equaliser fitted to it: what the stage will apply.
#include "mastering/MatchCurve.h"
#include "mastering/MatchEqDesign.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Bands = MatchCurve::Bands;
    constexpr int count = ThirdOctaveBands::count;

    // A music-like spectrum: falling 3 dB an octave above 200 Hz.
    Bands music()
    {
        Bands b {};
        for (int i = 0; i < count; ++i)
            b[(size_t) i] = -20.0f - 3.0f * (float) std::max (0.0, std::log2 (ThirdOctaveBands::centreHz (i) / 200.0));
        return b;
    }

    // A smooth change: a low shelf of +3 dB under 100 Hz and a tilt of -1.5 dB an octave above
    // 2 kHz, as a careless mix might have.
    float change (double hz) { return 3.0f / (1.0f + (float) std::pow (hz / 100.0, 2.0)) - 1.5f * (float) std::max (0.0, std::log2 (hz / 2000.0)); }

    int band (double hz) { return ThirdOctaveBands::bandOf (hz); }
}

TEST (MatchCurve, TakesOutTheLevelAndFollowsTheBalance)
{
    const auto reference = music();
    // The same balance 10 dB quieter: nothing to correct.
    auto quieter = reference;
    for (auto& x : quieter)
        x -= 10.0f;
    for (float c : MatchCurve::fit (reference, quieter))
        EXPECT_NEAR (c, 0.0f, 1e-4f);

    // The song with the change, 8 dB quieter: the curve undoes the change, less its level
    // (so it sits within a constant of it), except where it may not boost.
    auto song = reference;
    for (int b = 0; b < count; ++b)
        song[(size_t) b] += change (ThirdOctaveBands::centreHz (b)) - 8.0f;
    const auto curve = MatchCurve::fit (reference, song);
    const float offset = curve[(size_t) band (1000.0)] + change (1000.0);
    for (int b = band (63.0); b <= band (12500.0); ++b)
        EXPECT_NEAR (curve[(size_t) b], -change (ThirdOctaveBands::centreHz (b)) + offset, 0.4f) << ThirdOctaveBands::centreHz (b);
    // The song's overall power stays where it was (the loudness loop moves the level).
    double before = 0.0, after = 0.0;
    for (int b = 0; b < count; ++b)
    {
        before += std::pow (10.0, song[(size_t) b] / 10.0);
        after += std::pow (10.0, (song[(size_t) b] + curve[(size_t) b]) / 10.0);
    }
    EXPECT_NEAR (10.0 * std::log10 (after / before), 0.0, 0.5);
}

TEST (MatchCurve, StaysWithinItsLimits)
{
    const auto reference = music();
    auto song = reference;
    for (int b = 0; b < count; ++b)
        song[(size_t) b] += (ThirdOctaveBands::centreHz (b) > 1000.0 ? -20.0f : 0.0f);   // highs far too dull
    song[(size_t) band (500.0)] = -200.0f;                                                  // an empty band
    const auto curve = MatchCurve::fit (reference, song);
    for (int b = 0; b < count; ++b)
    {
        const double hz = ThirdOctaveBands::centreHz (b);
        EXPECT_LE (std::abs (curve[(size_t) b]), MatchCurve::largestDb) << hz;
        if (hz < MatchCurve::lowestBoostHz || hz > MatchCurve::highestBoostHz)
            EXPECT_LE (curve[(size_t) b], 0.0f) << hz;
    }
    EXPECT_EQ (curve[(size_t) band (500.0)], 0.0f);
    EXPECT_FLOAT_EQ (curve[(size_t) band (8000.0)], MatchCurve::largestDb);
}

TEST (MatchEqDesign, TheCascadeFollowsASmoothCurveAtEveryRate)
{
    Bands curve {};
    for (int b = 0; b < count; ++b)
        curve[(size_t) b] = -change (ThirdOctaveBands::centreHz (b));
    for (double rate : { 44100.0, 48000.0, 96000.0, 22050.0 })
    {
        SCOPED_TRACE (rate);
        const auto gains = MatchEqDesign::fit (curve, rate);
        for (int b = band (40.0); b < count && ThirdOctaveBands::centreHz (b) < std::min (17000.0, 0.4 * rate); ++b)
        {
            const double hz = ThirdOctaveBands::centreHz (b);
            EXPECT_NEAR (MatchEqDesign::responseDb (gains, hz, rate), curve[(size_t) b], 0.5) << hz;
        }
        // A flat curve is a flat equaliser.
        for (float g : MatchEqDesign::fit (Bands {}, rate))
            EXPECT_NEAR (g, 0.0f, 1e-3f);
    }
}
