// The match from end to end, without the chain around it: a reference's fingerprint, a
// degraded copy's, the curves between them, the equaliser fitted to those and run on the copy.
// The copy's balance and width come back to the reference's.
#include "mastering/MatchCurve.h"
#include "mastering/MatchStage.h"
#include "mastering/ReferenceMatcher.h"
#include "mastering/ReferenceAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double rate = 48000.0;

    // Pink noise (Paul Kellet's filter), a music-like balance.
    void pink (float* out, int n, int seed, float gain)
    {
        juce::Random random (seed);
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        for (int i = 0; i < n; ++i)
        {
            const double white = 2.0 * random.nextDouble() - 1.0;
            b0 = 0.99886 * b0 + white * 0.0555179; b1 = 0.99332 * b1 + white * 0.0750759;
            b2 = 0.96900 * b2 + white * 0.1538520; b3 = 0.86650 * b3 + white * 0.3104856;
            b4 = 0.55000 * b4 + white * 0.5329522; b5 = -0.7616 * b5 - white * 0.0168980;
            out[i] = gain * (float) (b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362);
            b6 = white * 0.115926;
        }
    }

    // 30 s of stereo: mid and a side 6 dB under it, independent.
    juce::AudioBuffer<float> original()
    {
        const int n = (int) (30 * rate);
        juce::AudioBuffer<float> song (2, n);
        std::vector<float> mid ((size_t) n), side ((size_t) n);
        pink (mid.data(), n, 1, 0.05f);
        pink (side.data(), n, 2, 0.025f);
        for (int i = 0; i < n; ++i)
        {
            song.setSample (0, i, mid[(size_t) i] + side[(size_t) i]);
            song.setSample (1, i, mid[(size_t) i] - side[(size_t) i]);
        }
        return song;
    }

    ReferenceFingerprint fingerprintOf (const juce::AudioBuffer<float>& audio)
    {
        return *ReferenceAnalysis::analyse (audio.getArrayOfReadPointers(), 2, audio.getNumSamples(), rate, "x").fingerprint;
    }

    void equalise (juce::AudioBuffer<float>& audio, const MatchCurve::Bands& midCurve, const MatchCurve::Bands& sideCurve)
    {
        MatchStage stage;
        stage.prepare (rate);
        stage.setTarget (MatchEqDesign::fit (midCurve, rate), MatchEqDesign::fit (sideCurve, rate));
        stage.reset();
        stage.process (audio.getWritePointer (0), audio.getWritePointer (1), audio.getNumSamples());
    }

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
    // The mix: a low shelf of +3 dB at 100 Hz, -1.5 dB an octave above 2 kHz, the side at
    // 70 %, 8 dB quieter.
    const auto reference = original();
    auto mix = reference;
    MatchCurve::Bands change {};
    for (int b = 0; b < ThirdOctaveBands::count; ++b)
    {
        const double hz = ThirdOctaveBands::centreHz (b);
        change[(size_t) b] = 3.0f / (1.0f + (float) std::pow (hz / 100.0, 2.0)) - 1.5f * (float) std::max (0.0, std::log2 (hz / 2000.0));
    }
    equalise (mix, change, change);
    for (int i = 0; i < mix.getNumSamples(); ++i)
    {
        const float l = mix.getSample (0, i), r = mix.getSample (1, i);
        const float m = 0.5f * (l + r), s = 0.35f * (l - r);
        mix.setSample (0, i, (m + s) * 0.398f);
        mix.setSample (1, i, (m - s) * 0.398f);
    }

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
    matcher.waitUntilIdle();
    EXPECT_TRUE (matcher.takeGains (mid, side));   // without a reference: flat
    EXPECT_EQ (mid, MatchEqDesign::Gains {});
    EXPECT_FALSE (matcher.takeGains (mid, side));  // nothing new since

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

    // RE-LISTEN: nothing heard, flat again until the song has been heard anew.
    matcher.startAgain();
    matcher.waitUntilIdle();
    ASSERT_TRUE (matcher.takeGains (mid, side));
    EXPECT_EQ (mid, MatchEqDesign::Gains {});
}
