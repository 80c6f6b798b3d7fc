#include "editor/KelvaneEditor.h"
#include "mastering/TargetMode.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "widgets/LoudnessReadout.h"

#include "../support/MessageLoop.h"
#include "../support/Mouse.h"
#include "../support/Pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The loudness readout: what it writes, when it repaints, what a click does; and in the window,
// the figures it is given, the TRUE PEAK key and the keys that must ignore clicks while greyed.
namespace
{
    constexpr float none = -std::numeric_limits<float>::infinity();

    Kp::LoudnessFigures figures (float integrated, float peak = -3.0f)
    {
        return { integrated + 1.0f, integrated + 0.5f, integrated, -14.0f, 6.2f, { peak, peak - 0.4f }, 2, -1.0f, 5.0f };
    }

    juce::String valueOf (const Kp::LoudnessReadout& readout, const juce::String& name)
    {
        for (const auto& line : readout.lines())
            if (line.name == name)
                return line.value;
        return "(missing)";
    }

    struct ReadoutFixture : ::testing::Test
    {
        ReadoutFixture()
        {
            readout.setBounds (0, 0, 396, 82);
            readout.setVisible (true);   // an invisible component never repaints
        }
        Kp::Look look;
        Kp::LoudnessReadout readout { look };
    };
}

TEST (LoudnessReadoutFormat, OneDecimalASignOnGainsAndDashesWhereThereIsNoValue)
{
    struct Row { float value; bool gain; const char* text; };
    const Row rows[] {
        { -14.04f, false, "-14.0" }, { -14.06f, false, "-14.1" }, { -0.04f, false, "0.0" }, { -0.04f, true, "0.0" },
        { 5.25f, true, "+5.3" },     { -2.0f, true, "-2.0" },     { 0.3f, false, "0.3" },   { none, false, "--.-" },
        { std::numeric_limits<float>::quiet_NaN(), true, "--.-" },  { -120.0f, false, "--.-" }, { -99.9f, false, "-99.9" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Kp::LoudnessReadout::format (row.value, row.gain), row.text) << row.value;
}

TEST_F (ReadoutFixture, LinesReadAsTheWindowShowsThemForStereoAndMono)
{
    readout.show ({ -9.96f, -10.04f, -10.5f, -14.0f, 7.26f, { -0.62f, -1.3f }, 2, -1.0f, 4.44f }, 0.0);
    juce::StringArray text;
    for (const auto& l : readout.lines())
        text.add (l.name + " " + l.value + " " + l.unit);
    EXPECT_EQ (text.joinIntoString ("|"), "momentary -10.0 LUFS|short-term -10.0 LUFS|integrated -10.5 LUFS|target -14.0 LUFS|"
                                          "range 7.3 LU|true-peak-left -0.6 dBTP|true-peak-right -1.3 dBTP|gain +4.4 dB");

    readout.show ({ none, none, none, -9.0f, 0.0f, { -2.0f, 0.0f }, 1, -0.3f, none }, 1000.0);
    text.clear();
    for (const auto& l : readout.lines())
        text.add (l.name + " " + l.value + " " + l.unit);
    EXPECT_EQ (text.joinIntoString ("|"), "momentary --.- LUFS|short-term --.- LUFS|integrated --.- LUFS|target -9.0 LUFS|"
                                          "range 0.0 LU|true-peak -2.0 dBTP|gain --.- dB");
}

TEST_F (ReadoutFixture, TruePeakLightsRedOnlyAboveTheCeilingAsShown)
{
    struct Row { float left, right; int channels; float ceiling; bool over; };
    const Row rows[] {
        { -1.2f, -1.04f, 2, -1.0f, false },   // reads -1.0: at the ceiling, not above it
        { -1.2f, -0.94f, 2, -1.0f, true },    // the right channel reads -0.9
        { -0.1f, -3.0f, 2, -0.3f, true },
        { -0.5f, 6.0f, 1, -0.3f, false },     // mono: the second channel is not there
        { none, none, 2, -1.0f, false },
    };
    double now = 0.0;
    for (const auto& row : rows)
    {
        readout.show ({ -14.0f, -14.0f, -14.0f, -14.0f, 5.0f, { row.left, row.right }, row.channels, row.ceiling, 0.0f }, now += 1000.0);
        EXPECT_EQ (readout.truePeakOver(), row.over) << row.left << " " << row.right;
    }

    // Lit red: the figures' pixels turn from amber to red.
    const auto redPixels = [&] {
        return Pixels::countPixels (Pixels::paintComponent (readout, 2.0f, juce::Colours::black),
                                    [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 110; });
    };
    readout.show (figures (-14.0f, -3.0f), now += 1000.0);
    const int calm = redPixels();
    readout.show (figures (-14.0f, 0.5f), now += 1000.0);
    EXPECT_GT (redPixels(), calm + 100);
}

TEST_F (ReadoutFixture, RepaintsOnlyWhenAShownDigitChangesAndAtMostTenTimesASecond)
{
    readout.show (figures (-14.0f), 0.0);
    auto& counter = RepaintCounter::install (readout);

    // The editor's 33 ms tick with values that differ only below the shown decimal.
    double now = 0.0;
    for (int tick = 0; tick < 60; ++tick)
        readout.show (figures (-14.0f + 0.01f * (float) (tick % 4)), now += 33.0);
    EXPECT_EQ (counter.repaints, 0);

    // Every tick changes a digit for two seconds: at most ten repaints a second.
    for (int tick = 0; tick < 60; ++tick)
        readout.show (figures (-20.0f + 0.1f * (float) tick), now += 33.0);
    EXPECT_GE (counter.repaints, 12);
    EXPECT_LE (counter.repaints, 21);

    // The last value is shown once the interval has passed, even with no newer one.
    const auto last = figures (-30.0f);
    readout.show (last, now += 33.0);
    readout.show (last, now += 100.0);
    EXPECT_EQ (valueOf (readout, "integrated"), "-30.0");
}

TEST_F (ReadoutFixture, AClickAsksForAResetOnlyWhileEnabledAndReleasedOverIt)
{
    int resets = 0;
    readout.onReset = [&] { ++resets; };
    Mouse::click (readout, { 200.0f, 40.0f });
    EXPECT_EQ (resets, 1);
    Mouse::pressAndRelease (readout, { 200.0f, 40.0f }, { 500.0f, 40.0f });
    EXPECT_EQ (resets, 1);
    readout.setEnabled (false);
    Mouse::click (readout, { 200.0f, 40.0f });
    EXPECT_EQ (resets, 1);
}

// ---------------------------------------------------------------------------------------------

namespace
{
    struct WindowFixture : ::testing::Test
    {
        WindowFixture() : editor (dynamic_cast<KelvaneEditor*> (processor.createEditorIfNeeded()))
        {
            processor.setRateAndBufferSizeDetails (48000.0, 512);
            processor.prepareToPlay (48000.0, 512);
        }

        void set (const char* id, float real)
        {
            auto* p = processor.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (real));
        }
        float get (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

        // A second of a 1 kHz tone at the given level, stereo.
        void play (float gain, double seconds = 1.0)
        {
            juce::AudioBuffer<float> block (2, 480);
            juce::MidiBuffer midi;
            for (int b = 0; b < (int) (seconds * 100.0); ++b)
            {
                for (int i = 0; i < 480; ++i)
                {
                    const float s = gain * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) (played + i) / 48000.0);
                    block.setSample (0, i, s);
                    block.setSample (1, i, s);
                }
                played += 480;
                processor.processBlock (block, midi);
            }
        }

        void pump (int ms = 250) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

        KelvaneProcessor processor;
        std::unique_ptr<KelvaneEditor> editor;
        ProcessorTelemetry& t = processor.telemetry;
        juce::int64 played = 0;
    };
}

TEST_F (WindowFixture, ReadoutShowsThePublishedMetersTheTargetsGoalAndTheGain)
{
    set (ParamId::mode, 5.0f);   // streaming
    t.momentaryLufs = -12.34f;
    t.shortTermLufs = -13.01f;
    t.integratedLufs = -13.52f;
    t.rangeLu = 4.26f;
    t.truePeakLeftDb = -0.71f;
    t.truePeakRightDb = -1.22f;
    t.originalIntegratedLufs = -19.0f;
    auto& readout = editor->getLoudnessReadout();
    ASSERT_TRUE (runUntil ([&] { return valueOf (readout, "integrated") == "-13.5"; }));
    EXPECT_EQ (valueOf (readout, "momentary"), "-12.3");
    EXPECT_EQ (valueOf (readout, "short-term"), "-13.0");
    EXPECT_EQ (valueOf (readout, "target"), juce::String (targetModeTable[5].loudnessTargetLufs, 1));
    EXPECT_EQ (valueOf (readout, "range"), "4.3");
    EXPECT_EQ (valueOf (readout, "true-peak-left"), "-0.7");
    EXPECT_EQ (valueOf (readout, "gain"), "+5.5");
    EXPECT_TRUE (readout.truePeakOver());   // -0.7 dBTP over streaming's -1.0

    set (ParamId::mode, 0.0f);   // CD: its own goal and a ceiling of -0.3
    ASSERT_TRUE (runUntil ([&] { return valueOf (readout, "target") == juce::String (targetModeTable[0].loudnessTargetLufs, 1); }));
    EXPECT_FALSE (readout.truePeakOver());
}

TEST_F (WindowFixture, AClickOnTheReadoutAndReListenStartTheIntegratedValuesAgain)
{
    // The original's loudness is the plain measure of the tone: a 1 kHz sine at 0.5 in both
    // channels reads -6.0 LUFS, at 0.05 -26.0.
    play (0.5f, 2.0);
    ASSERT_NEAR (t.originalIntegratedLufs.load(), -6.0f, 0.2f);
    const float loudPeak = t.truePeakLeftDb.load();
    ASSERT_GT (loudPeak, -8.0f);

    // Clicked after the tone has left the output (the meters hear the output, which is late
    // by the latency), then a quieter tone: integrated loudness and true peak hear only it.
    play (0.0f, 0.1);
    Mouse::click (editor->getLoudnessReadout(), { 100.0f, 40.0f });
    play (0.05f, 2.0);
    EXPECT_NEAR (t.originalIntegratedLufs.load(), -26.0f, 0.2f);
    EXPECT_LT (t.truePeakLeftDb.load(), loudPeak - 6.0f);

    // RE-LISTEN does the same.
    set (ParamId::kel, 1.0f);
    pump();
    play (0.5f, 2.0);
    ASSERT_GT (t.originalIntegratedLufs.load(), -12.0f);
    ASSERT_TRUE (editor->getRelistenKey().isEnabled());
    play (0.0f, 0.1);
    Mouse::click (editor->getRelistenKey(), { 10.0f, 10.0f });
    play (0.05f, 2.0);
    EXPECT_NEAR (t.originalIntegratedLufs.load(), -26.0f, 0.2f);
}

TEST_F (WindowFixture, GreyedKeysIgnoreClicksAndEnabledOnesAct)
{
    set (ParamId::kel, 0.0f);
    pump();
    auto* autoListen = &editor->getAutoListenKey();
    auto* relisten = &editor->getRelistenKey();
    auto* truePeak = &editor->getTruePeakKey();
    ASSERT_FALSE (autoListen->isEnabled());
    ASSERT_FALSE (relisten->isEnabled());

    // KEL AI off: AUTO LISTEN neither flips nor tells the host of a gesture; RE-LISTEN
    // neither restarts anything nor resets the meters.
    play (0.5f, 1.0);
    const float integrated = t.originalIntegratedLufs.load();
    const float autoBefore = get (ParamId::kelauto);
    GestureLog gestures (*processor.parameters.getParameter (ParamId::kelauto));
    Mouse::click (*autoListen, { 20.0f, 10.0f });
    Mouse::click (*relisten, { 20.0f, 10.0f });
    pump();
    play (0.5f, 0.2);
    EXPECT_EQ (get (ParamId::kelauto), autoBefore);
    EXPECT_TRUE (gestures.events.isEmpty()) << gestures.events.joinIntoString (" ");
    EXPECT_NEAR (t.originalIntegratedLufs.load(), integrated, 0.05f);
    EXPECT_EQ (t.listenState.load(), (int) ListenState::Idle);

    // Enabled, the same click acts; TRUE PEAK is a switch key bound to its parameter.
    set (ParamId::kel, 1.0f);
    pump();
    ASSERT_TRUE (autoListen->isEnabled());
    Mouse::click (*autoListen, { 20.0f, 10.0f });
    pump (60);
    EXPECT_NE (get (ParamId::kelauto), autoBefore);
    EXPECT_TRUE (gestures.isOneCompleteGesture()) << gestures.events.joinIntoString (" ");

    const float truePeakBefore = get (ParamId::truepeak);
    Mouse::click (*truePeak, { 20.0f, 10.0f });
    pump (60);
    EXPECT_NE (get (ParamId::truepeak), truePeakBefore);
    EXPECT_TRUE (truePeak->isOn());
}

TEST_F (WindowFixture, CompareKeyPlaysTheMatchedOriginalAndTheReadoutSaysSo)
{
    auto& key = editor->getCompareKey();
    auto& readout = editor->getLoudnessReadout();
    t.compareMatchDb = -5.24f;
    pump (60);
    ASSERT_TRUE (key.isEnabled());
    EXPECT_TRUE (readout.comparisonText().isEmpty());

    Mouse::click (key, { 20.0f, 10.0f });
    EXPECT_TRUE (processor.isComparing());
    ASSERT_TRUE (runUntil ([&] { return readout.comparisonText() == "COMPARE: original -5.2 dB"; }));
    EXPECT_TRUE (key.isLit());
    EXPECT_EQ (valueOf (readout, "compare-original"), "-5.2");
    EXPECT_EQ (valueOf (readout, "integrated"), "--.-");   // the master's figures stay

    Mouse::click (key, { 20.0f, 10.0f });
    EXPECT_FALSE (processor.isComparing());
    ASSERT_TRUE (runUntil ([&] { return readout.comparisonText().isEmpty(); }));
    EXPECT_FALSE (key.isLit());
}

TEST_F (WindowFixture, CompareKeyCannotActOfflineAndGoesOffWithTheWindow)
{
    auto& key = editor->getCompareKey();
    processor.setComparing (true);
    processor.setNonRealtime (true);
    ASSERT_TRUE (runUntil ([&] { return ! key.isEnabled(); }));
    EXPECT_TRUE (key.isLit());   // as set, but greyed: offline renders get the master
    EXPECT_TRUE (editor->getLoudnessReadout().comparisonText().isEmpty());
    Mouse::click (key, { 20.0f, 10.0f });
    EXPECT_TRUE (processor.isComparing());

    processor.setNonRealtime (false);
    ASSERT_TRUE (runUntil ([&] { return key.isEnabled(); }));
    editor.reset();
    EXPECT_FALSE (processor.isComparing());
}
