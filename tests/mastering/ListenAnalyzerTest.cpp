#include "../support/ChainHarness.h"
#include "../support/Signals.h"
#include "../support/Songs.h"
#include "mastering/ListenAnalyzer.h"
#include "mastering/LoudnessLoop.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 48000.0;

    MasteringChain::Controls listeningControls (bool automatic = true)
    {
        MasteringChain::Controls controls;
        controls.kel = true;
        controls.kelauto = automatic;
        return controls;
    }

    // The chain with KEL AI on, in blocks of 10 ms.
    struct Listening : ChainHarness
    {
        explicit Listening (bool automatic = true) : ChainHarness (listeningControls (automatic), rate, 480) {}

        void play (const std::vector<Songs::Section>& sections)
        {
            auto song = Songs::make (sections, rate, seed++);
            run (song);
        }

        ListenState state() const { return analysis().state; }
        const ListenAnalyzer::Result& t() const { return analysis(); }
        unsigned seed = 1;
    };

    // The analyzer and the loudness measurement alone, freshly listening.
    struct DirectAnalyzer
    {
        DirectAnalyzer()
        {
            analyzer.prepare (rate, (int) (3 * rate));
            loudness.prepare (rate, (int) (3 * rate));
            analyzer.relisten (loudness);
        }

        ListenAnalyzer analyzer;
        LoudnessLoop loudness;
    };
}

TEST (ListenAnalysis, QuietMaterialNeverGivesAResult)
{
    Listening l;
    l.play ({ { 4.0, -50.0f } });
    EXPECT_EQ (l.state(), ListenState::Listening);
}

TEST (ListenAnalysis, FollowsTheLoudestSectionAndIgnoresQuieterOnes)
{
    Listening l;
    l.play ({ { 6.0, -20.0f } });
    ASSERT_EQ (l.state(), ListenState::Remastered);
    EXPECT_NEAR (l.t().sectionLevelDb, -20.0f, 0.1f);

    l.play ({ { 9.0, -14.0f } });
    EXPECT_NEAR (l.t().sectionLevelDb, -14.0f, 0.1f);

    l.play ({ { 9.0, -20.0f } });
    EXPECT_NEAR (l.t().sectionLevelDb, -14.0f, 0.1f);

    // A steady chord has no quiet passage: no hiss measured, no de-hiss.
    EXPECT_EQ (l.t().hissDb, -100.0f);
    EXPECT_EQ (l.t().autoDehiss, 0.0f);
}

TEST (ListenAnalysis, CrestMedianOf10dBGivesHalfSquash)
{
    // A sine of RMS r with one sample of 10^(10/20) r every second: each window's crest is 10 dB.
    ChainHarness h (listeningControls(), rate, 480);
    const float amplitude = 0.1f, rms = amplitude / std::sqrt (2.0f);
    auto audio = Signals::sine (2, (int) (10 * rate), 1000.0, rate, amplitude);
    for (int i = 1000; i < audio.getNumSamples(); i += (int) rate)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, rms * std::pow (10.0f, 0.5f));
    h.run (audio);

    const auto& t = h.analysis();
    ASSERT_EQ (t.state, ListenState::Remastered);
    EXPECT_NEAR (t.crestDb, 10.0f, 0.01f);
    EXPECT_NEAR (t.autoRevive, 50.0f, 0.2f);
    EXPECT_NEAR (t.autoDrive, 2.5f, 0.01f);
    EXPECT_NEAR (t.autoWarmth, 45.0f, 0.05f);
}

TEST (ListenAnalysis, MeasuresHissInQuietPassages)
{
    Listening l;
    l.play ({ { 4.0, -14.0f, -62.0f }, { 4.0, -40.0f, -62.0f }, { 4.0, -14.0f, -62.0f } });
    ASSERT_EQ (l.state(), ListenState::Remastered);
    const float hiss = l.t().hissDb;
    EXPECT_GT (hiss, -62.0f);
    EXPECT_LT (hiss, -30.0f);
    EXPECT_GT (l.t().autoDehiss, 5.0f);
}

TEST (ListenAnalysis, TrimMovesOnlyByStepsLargerThanHysteresis)
{
    // Driven directly with windows of a steady 997 Hz tone on both channels, whose loudness is
    // its peak level, played through the trim unlimited: the trim that puts the song so far on
    // Streaming's -14 LUFS is -14 less the energy mean of the windows.
    DirectAnalyzer direct;
    auto& analyzer = direct.analyzer;
    auto& loudness = direct.loudness;
    const int length = (int) (3 * rate);

    auto window = [&] (float peakDb) {
        juce::AudioBuffer<float> tone (2, length), master (2, length);
        const float amplitude = juce::Decibels::decibelsToGain (peakDb);
        const float trimDb = analyzer.getResult().autoTrimDb;
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
            {
                tone.setSample (c, i, amplitude * (float) std::sin (2.0 * M_PI * 997.0 * i / rate));
                master.setSample (c, i, tone.getSample (c, i) * juce::Decibels::decibelsToGain (trimDb));
            }
        const ConstStereoView music { tone.getReadPointer (0), tone.getReadPointer (1), length };
        analyzer.measure (music);
        loudness.hearBeforeTrim (music);
        loudness.hearMaster ({ master.getReadPointer (0), master.getReadPointer (1), length }, trimDb, -1.5f);
        analyzer.finishBlock (length, loudness, targetModeTable[5]);
        return analyzer.getResult().autoTrimDb;
    };

    // Streaming's own trim is 0 dB: the trim rises by 2 dB a decision toward the 6 dB the
    // song needs (and past it a little, to make up for the quiet start), then holds.
    EXPECT_NEAR (window (-20.0f), 2.0f, 1e-6f);
    EXPECT_NEAR (window (-20.0f), 4.0f, 1e-6f);
    // Once the quiet start has been made up for, it holds: three windows alike.
    float settled = window (-20.0f);
    for (int alike = 1, i = 0; alike < 3 && i < 30; ++i)
    {
        const float next = window (-20.0f);
        alike = next == settled ? alike + 1 : 1;
        settled = next;
    }
    EXPECT_NEAR (settled, 6.0f, 1.0f);
    EXPECT_EQ (window (-20.6f), settled);   // the song now reads a little quieter: kept
    // Quieter windows are not the loudest section, yet they count toward the song's loudness:
    // once they have moved it far enough, the trim follows.
    float moved = settled;
    for (int i = 0; i < 6 && moved == settled; ++i)
        moved = window (-23.0f);
    EXPECT_GT (moved, settled + 0.4f);
    EXPECT_EQ (analyzer.getResult().held, TrimForecast::Held::no);
}

TEST (ListenAnalysis, ManualModeReachesRemasteredWithTheKnobsInCharge)
{
    // With Auto Listen off and the de-hiss and revive knobs at 0 the analysis only listens:
    // the output is the same as with KEL AI off.
    auto knobsAtZero = listeningControls (false);
    knobsAtZero.dehiss = knobsAtZero.revive = 0.0f;
    ChainHarness manual (knobsAtZero, rate, 480);
    knobsAtZero.kel = false;
    ChainHarness off (knobsAtZero, rate, 480);
    const auto song = Songs::make ({ { 5.0, -16.0f, -70.0f } }, rate);
    const auto a = manual.processed (song);
    const auto b = off.processed (song);

    EXPECT_EQ (manual.analysis().state, ListenState::Remastered);
    EXPECT_EQ (Signals::maxAbsDifference (a, b), 0.0f);
}

TEST (ListenAnalysis, AutomaticValuesApplyAndRelistenHandsBackToTheKnobs)
{
    Listening l;
    l.controls.drive = 6.0f;
    l.play ({ { 3.5, -16.0f } });
    ASSERT_EQ (l.state(), ListenState::Remastered);
    l.play ({ { 0.2, -16.0f } });

    auto c = l.report().controls;
    EXPECT_TRUE (c.autoActive);
    EXPECT_FLOAT_EQ (c.drive, l.t().autoDrive);
    EXPECT_FLOAT_EQ (c.revive, l.t().autoRevive * 0.01f);
    EXPECT_FLOAT_EQ (c.warmth, l.t().autoWarmth * 0.01f);

    l.relisten();
    l.play ({ { 0.1, -16.0f } });
    EXPECT_EQ (l.state(), ListenState::Listening);
    c = l.report().controls;
    EXPECT_FALSE (c.autoActive);
    EXPECT_FLOAT_EQ (c.drive, 6.0f);
    EXPECT_FLOAT_EQ (c.revive, 0.0f);
    EXPECT_FLOAT_EQ (c.dehiss, 0.0f);
    EXPECT_FLOAT_EQ (c.warmth, 0.5f);
}

TEST (ListenAnalysis, KelOffGoesIdleAndPrepareKeepsAFinishedResult)
{
    Listening l;
    l.play ({ { 3.5, -18.0f } });
    ASSERT_EQ (l.state(), ListenState::Remastered);
    const float crest = l.t().crestDb, level = l.t().sectionLevelDb;

    l.prepare (44100.0, 256);
    EXPECT_EQ (l.state(), ListenState::Remastered);
    l.play ({ { 0.1, -18.0f } });
    EXPECT_TRUE (l.report().controls.autoActive);
    EXPECT_EQ (l.t().crestDb, crest);
    EXPECT_EQ (l.t().sectionLevelDb, level);

    l.controls.kel = false;
    l.play ({ { 0.1, -18.0f } });
    EXPECT_EQ (l.state(), ListenState::Idle);
}
