// The match curve from two spectra, and the equaliser fitted to it: what the stage will apply.
#include "mastering/MatchCurve.h"
#include "mastering/MatchEqDesign.h"
#include "mastering/MatchOctaves.h"
#include "mastering/MatchStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

namespace
{
    // Level of a steady sine through the stage, dB relative to its input, in one channel.
    double sineGainDb (MatchStage& stage, double hz, double rate, bool sideOnly)
    {
        const int n = (int) rate;   // a second: the filters settle, then half of it is measured
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const float x = 0.5f * (float) std::sin (2.0 * M_PI * hz * i / rate);
            left[(size_t) i] = x;
            right[(size_t) i] = sideOnly ? -x : x;
        }
        stage.process (left.data(), right.data(), n);
        double in = 0.0, out = 0.0;
        for (int i = n / 2; i < n; ++i)
        {
            const double x = 0.5 * std::sin (2.0 * M_PI * hz * i / rate);
            in += x * x;
            out += (double) left[(size_t) i] * left[(size_t) i];
        }
        return 10.0 * std::log10 (out / in);
    }
}

TEST (MatchStage, AppliesTheDesignToMidAndSideApartAndPassesFlatAudioUntouched)
{
    const double rate = 48000.0;
    MatchStage stage;
    stage.prepare (rate);

    // Flat: bit for bit.
    std::vector<float> left (4096), right (4096);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = std::sin (0.01f * (float) i);
        right[i] = std::cos (0.013f * (float) i);
    }
    const auto l0 = left, r0 = right;
    stage.process (left.data(), right.data(), (int) left.size());
    EXPECT_EQ (left, l0);
    EXPECT_EQ (right, r0);

    MatchEqDesign::Gains midGains {}, sideGains {};
    midGains[5] = 4.0f;     // +4 dB at 1 kHz in the middle
    sideGains[7] = -3.0f;   // -3 dB at 4 kHz at the sides
    stage.setTarget (midGains, sideGains);
    stage.reset();          // straight to the target
    EXPECT_NEAR (sineGainDb (stage, 1000.0, rate, false), MatchEqDesign::responseDb (midGains, 1000.0, rate), 0.05);
    EXPECT_NEAR (sineGainDb (stage, 4000.0, rate, false), MatchEqDesign::responseDb (midGains, 4000.0, rate), 0.05);
    EXPECT_NEAR (sineGainDb (stage, 4000.0, rate, true), MatchEqDesign::responseDb (sideGains, 4000.0, rate), 0.05);
    EXPECT_NEAR (sineGainDb (stage, 1000.0, rate, true), MatchEqDesign::responseDb (sideGains, 1000.0, rate), 0.05);
}

TEST (MatchStage, MovesToANewDesignGraduallyAndBackToUntouched)
{
    // After 0.25 s at 6 dB a second, a quarter of the way (the response at 1 kHz is 6 dB);
    // after 1.9 s, there.
    const double rate = 48000.0;
    MatchEqDesign::Gains boost {};
    boost[5] = 6.0f;
    MatchStage fresh;
    fresh.prepare (rate);
    fresh.setTarget (boost, {});
    std::vector<float> left ((size_t) rate * 2), right ((size_t) rate * 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) i / rate);
    fresh.process (left.data(), right.data(), (int) left.size());
    const auto levelAt = [&] (double seconds) {
        const auto from = (size_t) (seconds * rate);
        double e = 0.0;
        for (size_t i = from; i < from + 480; ++i)
            e += (double) left[i] * left[i];
        return 10.0 * std::log10 (e / 480.0 / 0.125);
    };
    EXPECT_NEAR (levelAt (0.25), 1.5, 0.3);
    EXPECT_NEAR (levelAt (1.9), MatchEqDesign::responseDb (boost, 1000.0, rate), 0.1);
    // No click: the level never jumps between neighbouring 10 ms stretches.
    for (double t = 0.0; t < 1.9; t += 0.01)
        EXPECT_LT (std::abs (levelAt (t + 0.01) - levelAt (t)), 0.2) << t;

    // Back to flat: once there, untouched again.
    fresh.setTarget ({}, {});
    std::vector<float> rest ((size_t) rate * 2, 0.25f), other ((size_t) rate * 2, -0.25f);
    fresh.process (rest.data(), other.data(), (int) rest.size());
    EXPECT_TRUE (fresh.isFlatAndSettled());
}

// The stage runs its sections as a wavefront, two at a time where it can: whatever the block
// sizes and however many sections are at work, every sample comes out exactly as a plain
// cascade of the same sections, sample by sample, gives it.
TEST (MatchStage, GivesExactlyWhatAPlainCascadeGivesAtAnyBlockSize)
{
    const double rate = 44100.0;
    struct Case { const char* name; std::vector<int> active; };
    const Case cases[] = {
        { "every section", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
        { "an even number", { 1, 4, 6, 9 } },
        { "one", { 3 } },
        { "odd, with gaps", { 0, 2, 5, 8, 10 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MatchEqDesign::Gains mid {}, side {};
        for (int s : c.active)
        {
            mid[(size_t) s] = 5.0f * std::sin (1.0f + (float) s);
            side[(size_t) s] = -4.0f * std::cos (2.0f + (float) s);
        }

        const int n = 5000;
        std::vector<float> left ((size_t) n), right ((size_t) n);
        juce::Random random (7);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = 0.5f * (2.0f * random.nextFloat() - 1.0f);
            right[(size_t) i] = 0.5f * (2.0f * random.nextFloat() - 1.0f);
        }

        // A plain cascade: transposed direct form II in double, sample by sample.
        auto expectedLeft = left, expectedRight = right;
        double z[2][MatchEqDesign::sections][2] {};
        for (int i = 0; i < n; ++i)
        {
            double lanes[2] = { 0.5f * (left[(size_t) i] + right[(size_t) i]), 0.5f * (left[(size_t) i] - right[(size_t) i]) };
            for (int lane = 0; lane < 2; ++lane)
                for (int s = 0; s < MatchEqDesign::sections; ++s)
                {
                    const auto k = MatchEqDesign::coefficients (s, (lane == 0 ? mid : side)[(size_t) s], rate);
                    double& z1 = z[lane][s][0];
                    double& z2 = z[lane][s][1];
                    const double x = lanes[lane], y = k[0] * x + z1;
                    z1 = k[1] * x - k[3] * y + z2;
                    z2 = k[2] * x - k[4] * y;
                    lanes[lane] = y;
                }
            const float m = (float) lanes[0], s = (float) lanes[1];
            expectedLeft[(size_t) i] = m + s;
            expectedRight[(size_t) i] = m - s;
        }

        MatchStage stage;
        stage.prepare (rate);
        stage.setTarget (mid, side);
        stage.reset();
        for (int start = 0, block = 1; start < n; start += block, block = block * 3 % 701 + 1)
            stage.process (left.data() + start, right.data() + start, std::min (block, n - start));
        EXPECT_EQ (left, expectedLeft);
        EXPECT_EQ (right, expectedRight);
    }
}

TEST (MatchOctaves, NameTheOctavesWhereTheCurveReachedItsLimit)
{
    MatchCurve::Pair curves {};
    EXPECT_EQ (MatchOctaves::limited (curves), "");
    curves.mid[(size_t) MatchOctaves::band (4)] = MatchCurve::largestDb;     // 500 Hz, mid
    curves.side[(size_t) MatchOctaves::band (5)] = -MatchCurve::largestDb;   // 1 kHz, side
    curves.mid[(size_t) MatchOctaves::band (0)] = 5.5f;                      // short of the limit
    EXPECT_EQ (MatchOctaves::limited (curves), "500 Hz, 1 kHz");
    EXPECT_EQ (MatchOctaves::name (0, false), "31.5");
    EXPECT_EQ (MatchOctaves::name (9, true), "16 kHz");
    EXPECT_NEAR (ThirdOctaveBands::centreHz (MatchOctaves::band (5)), 1000.0, 1e-9);
}
