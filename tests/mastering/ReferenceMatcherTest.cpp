// The reference matcher on its own thread beside a simulated audio thread (built with
// ThreadSanitizer too): the windows handed over, the equaliser handed back.
#include "../support/MatchFixtures.h"
#include "mastering/MatchCurve.h"
#include "mastering/ReferenceMatcher.h"

#include <gtest/gtest.h>

using namespace MatchFixtures;

TEST (ReferenceMatcher, MeasuresTheSongBesideTheAudioAndHandsOverTheEqualiser)
{
    // The degraded copy played window by window, as the chain plays it to KEL AI; the gains
    // that come back are the ones the whole-file fit gives.
    const auto reference = original();
    auto mix = reference;
    MatchCurve::Bands tilt {};
    for (int b = 0; b < ThirdOctaveBands::count; ++b)
        tilt[(size_t) b] = -1.5f * (float) std::max (0.0, std::log2 (ThirdOctaveBands::centreHz (b) / 2000.0));
    equalise (mix, tilt, tilt);

    ReferenceMatcher matcher;
    const int window = (int) (3 * rate);
    matcher.prepare (rate, window);
    MatchEqDesign::Gains mid {}, side {};
    EXPECT_FALSE (matcher.takeGains (mid, side));   // without a reference nothing runs

    matcher.setReference (fingerprintOf (reference));
    for (int start = 0; start + window <= mix.getNumSamples(); start += window)
    {
        for (int block = 0; block < window; block += 512)
        {
            const int n = std::min (512, window - block);
            matcher.hear (mix.getReadPointer (0, start + block), mix.getReadPointer (1, start + block), n);
        }
        const float level = juce::Decibels::gainToDecibels (mix.getRMSLevel (0, start, window));
        matcher.endWindow (level);
        matcher.waitUntilIdle();
    }
    ASSERT_TRUE (matcher.takeGains (mid, side));
    for (int b = ThirdOctaveBands::bandOf (2000.0); b <= ThirdOctaveBands::bandOf (16000.0); ++b)
    {
        const double hz = ThirdOctaveBands::centreHz (b);
        EXPECT_NEAR (MatchEqDesign::responseDb (mid, hz, rate) - MatchEqDesign::responseDb (mid, 1000.0, rate), -tilt[(size_t) b], 1.0) << hz;
    }

    EXPECT_FALSE (matcher.takeGains (mid, side));   // nothing new since

    // RE-LISTEN: nothing heard, flat again until the song has been heard anew.
    matcher.startAgain();
    matcher.waitUntilIdle();
    ASSERT_TRUE (matcher.takeGains (mid, side));
    EXPECT_EQ (mid, MatchEqDesign::Gains {});

    // The reference forgotten: flat gains handed over before the thread stops.
    matcher.setReference (std::nullopt);
    EXPECT_FALSE (matcher.hasReference());
    mid.fill (1.0f);
    ASSERT_TRUE (matcher.takeGains (mid, side));
    EXPECT_EQ (mid, MatchEqDesign::Gains {});
}
