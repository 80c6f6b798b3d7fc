// The match from end to end, without the chain around it: a reference's fingerprint, a
// degraded copy's, the curves between them, the equaliser fitted to those and run on the copy.
// The copy's balance and width come back to the reference's.
#include "../support/MatchFixtures.h"
#include "mastering/MatchCurve.h"
#include "mastering/MatchStage.h"
#include "mastering/ReferenceAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace MatchFixtures;

    float meanOver (const MatchCurve::Bands& x, int from, int to)
    {
        float sum = 0.0f;
        for (int b = from; b <= to; ++b)
            sum += x[(size_t) b];
        return sum / (float) (to - from + 1);
    }
}

TEST (ReferenceMatch, ADegradedCopyComesBackToTheReferencesBalanceAndWidth)
{
    const auto reference = original();
    const auto mix = degraded (reference);

    const auto want = fingerprintOf (reference), had = fingerprintOf (mix);
    const auto curves = MatchCurve::fit (want.midDb, want.sideDb, had.midDb, had.sideDb);
    // The 16 kHz band is lifted back, the air above 18 kHz is not (the curve never boosts
    // there, and the equaliser's narrow top section holds it down).
    const auto midGains = MatchEqDesign::fit (curves.mid, rate);
    EXPECT_GT (MatchEqDesign::responseDb (midGains, 16000.0, rate), 3.5);
    EXPECT_LE (MatchEqDesign::responseDb (midGains, 20000.0, rate), 0.0);
    auto restored = mix;
    equalise (restored, curves.mid, curves.side);
    const auto got = fingerprintOf (restored);

    // Level aside (the loudness loop's job), every band from 63 Hz to 16 kHz within 1 dB.
    const int from = ThirdOctaveBands::bandOf (63.0), to = ThirdOctaveBands::bandOf (16000.0);
    MatchCurve::Bands error {}, before {};
    for (int b = 0; b < ThirdOctaveBands::count; ++b)
    {
        error[(size_t) b] = got.midDb[(size_t) b] - want.midDb[(size_t) b];
        before[(size_t) b] = had.midDb[(size_t) b] - want.midDb[(size_t) b];
    }
    const float level = meanOver (error, from, to), levelBefore = meanOver (before, from, to);
    float worstBefore = 0.0f;
    for (int b = from; b <= to; ++b)
    {
        EXPECT_NEAR (error[(size_t) b] - level, 0.0f, 1.0f) << ThirdOctaveBands::centreHz (b);
        worstBefore = std::max (worstBefore, std::abs (before[(size_t) b] - levelBefore));
    }
    EXPECT_GT (worstBefore, 3.0f);   // the mix was that far off

    // Width: side over mid, in energy over the same bands, within 10 % of the reference's.
    const auto width = [&] (const ReferenceFingerprint& f) {
        double mid = 0.0, side = 0.0;
        for (int b = from; b <= to; ++b)
        {
            mid += std::pow (10.0, f.midDb[(size_t) b] / 10.0);
            side += std::pow (10.0, f.sideDb[(size_t) b] / 10.0);
        }
        return side / mid;
    };
    EXPECT_NEAR (width (got) / width (want), 1.0, 0.1);
    EXPECT_LT (width (had) / width (want), 0.6);
}
