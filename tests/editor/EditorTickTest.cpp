/*
 * Drives the editor's periodic update through the fields of ProcessorTelemetry and through
 * parameter changes, then waits with runUntil for the display to follow. The fixture owns a
 * processor and its editor. Tests write telemetry directly and set parameters in real units
 * through set(). They read back the meter targets, the LED ladder, the tube glow, the read-out
 * text and which controls are enabled. The last tests count repaints, to check that a settled
 * window stays quiet and a playing one does not.
 */
#include "mastering/TrimForecast.h"
#include "editor/KelvaneEditor.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"

#include "../support/MessageLoop.h"
#include "../support/Mouse.h"

#include <gtest/gtest.h>

// The editor's 33 ms tick, driven by the processor's published values and its parameters.
namespace
{
    struct TickFixture : ::testing::Test
    {
        // processor is declared before editor, so it is built first and destroyed after the
        // editor.
        TickFixture() : editor (dynamic_cast<KelvaneEditor*> (processor.createEditorIfNeeded())) {}

        void set (const char* id, float real)
        {
            auto* p = processor.parameters.getParameter (id);
            // Converts the real value to 0..1 and sets it as host automation would, so the editor
            // sees it through its attachments.
            p->setValueNotifyingHost (p->convertTo0to1 (real));
        }
        // Long enough for the attachments and at least two ticks.
        void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (90); }

        KelvaneProcessor processor;
        std::unique_ptr<KelvaneEditor> editor;
        // The editor's tick reads these fields, so writing to them stands in for the audio thread
        // publishing.
        ProcessorTelemetry& t = processor.telemetry;
    };
}

TEST_F (TickFixture, MetersReadThePublishedPeaks)
{
    struct Row { float peak, target; };
    // A peak of 1.0 expects 0.97 on the input meter and 4.0 is held at 1.0, while 0.00001 and 0
    // both expect the bottom, 0.
    const Row rows[] { { 1.0f, 0.97f }, { 0.00001f, 0.0f }, { 0.0f, 0.0f }, { 0.70794578f, 0.82f }, { 4.0f, 1.0f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.peak);
        t.inputPeak = row.peak;
        t.outputPeak = row.peak * 0.5f;
        // Waits until the input meter reaches its target, then pumps once more so the output meter
        // has had a tick as well.
        runUntil ([&] { return std::abs (editor->getInputMeter().getTarget() - row.target) < 1e-4f; });
        pump();
        EXPECT_NEAR (editor->getInputMeter().getTarget(), row.target, 1e-4f);
        // Output expectation: 20·log10(peak) + 3 dB, or −60 dB at or below 0.00001, placed by
        // Kp::Vu::positionForDb. A peak of 1.0 gives output 0.5, so −6.02 + 3 = −3.02 dB.
        EXPECT_NEAR (editor->getOutputMeter().getTarget(), Kp::Vu::positionForDb (row.peak * 0.5f > 0.00001f ? 20.0f * std::log10 (row.peak * 0.5f) + 3.0f : -60.0f), 1e-4f);
    }
}

TEST_F (TickFixture, LadderShowsTheGlueReductionOverTwelveDecibels)
{
    struct Row { float reductionDb, target; };
    // The ladder target is reduction / −12, held at 1: −3 dB gives 0.25, −12 dB gives 1, and −30
    // dB stays at 1.
    for (const auto& row : { Row { 0.0f, 0.0f }, Row { -3.0f, 0.25f }, Row { -6.0f, 0.5f }, Row { -12.0f, 1.0f }, Row { -30.0f, 1.0f } })
    {
        t.glueGainReductionDb = row.reductionDb;
        runUntil ([&] { return editor->getLeds().target == row.target; });
        EXPECT_FLOAT_EQ (editor->getLeds().target, row.target) << row.reductionDb;
    }
}

TEST_F (TickFixture, TubeGlowFollowsDriveAndOutput)
{
    auto* drive = processor.parameters.getParameter (ParamId::drive);
    drive->setValueNotifyingHost (0.5f);
    t.outputPeak = 0.0f;
    // The three cases expect 0.35 plus 0.45 times the normalised drive plus 0.4 times the output
    // peak, held at 1. Drive 0.5 with silence gives 0.575; drive 1 with peak 2 would give 1.6,
    // shown as 1.
    runUntil ([&] { return std::abs (editor->getTube().target - (0.35f + 0.45f * 0.5f)) < 1e-5f; });
    EXPECT_NEAR (editor->getTube().target, 0.35f + 0.45f * 0.5f, 1e-5f);

    drive->setValueNotifyingHost (1.0f);
    t.outputPeak = 2.0f;
    runUntil ([&] { return editor->getTube().target == 1.0f; });
    EXPECT_FLOAT_EQ (editor->getTube().target, 1.0f);

    drive->setValueNotifyingHost (0.0f);
    t.outputPeak = 0.5f;
    runUntil ([&] { return std::abs (editor->getTube().target - (0.35f + 0.4f * 0.5f)) < 1e-5f; });
    EXPECT_NEAR (editor->getTube().target, 0.35f + 0.4f * 0.5f, 1e-5f);
}

TEST_F (TickFixture, ReadOutAndEnablingFollowTheAnalysis)
{
    const auto text = [&] { return editor->getReadOut().getText(); };
    // Finds a control by name. The small knobs have three tick labels and are told apart by
    // whether their centre lies left of x 354; buttons are matched by text. A name not found
    // returns true, so an enabled check on a missing control passes.
    const auto enabledNamed = [&] (const juce::String& name) {
        for (auto* c : editor->getFace().getChildren())
        {
            if (auto* k = dynamic_cast<Kp::Knob*> (c))
            {
                const bool small = k->getTickLabels().size() == 3;
                const bool left = c->getBoundsInParent().getCentreX() < 354;
                if (small && ((name == "DE-HISS" && left) || (name == "REVIVE" && ! left)))
                    return c->isEnabled();
            }
            if (auto* b = dynamic_cast<Kp::Button*> (c); b != nullptr && b->getText() == name)
                return c->isEnabled();
        }
        return true;
    };

    set (ParamId::kel, 0.0f);
    runUntil ([&] { return text().startsWith ("KEL AI is off"); });
    EXPECT_EQ (text(), "KEL AI is off: the tube stage and the target mode do the work.");
    EXPECT_FALSE (enabledNamed ("DE-HISS"));
    EXPECT_FALSE (enabledNamed ("REVIVE"));
    EXPECT_FALSE (enabledNamed ("RE-LISTEN"));
    EXPECT_FALSE (editor->getReadOut().isEnabled());

    set (ParamId::kel, 1.0f);
    set (ParamId::kelauto, 1.0f);
    // listenState is stored as an int, so the enum is cast when written.
    t.listenState = (int) ListenState::Idle;
    runUntil ([&] { return text() == "READY"; });
    EXPECT_EQ (text(), "READY");
    EXPECT_TRUE (enabledNamed ("DE-HISS"));
    EXPECT_TRUE (enabledNamed ("RE-LISTEN"));

    t.listenState = (int) ListenState::Listening;
    runUntil ([&] { return text().startsWith ("LISTENING"); });
    EXPECT_EQ (text(), "LISTENING...  play the loudest part of the song (the chorus); it keeps following the loudest section");

    t.listenState = (int) ListenState::Remastered;
    t.crestDb = 11.64f;
    t.hissDb = -62.4f;
    t.autoDehiss = 35.2f;
    t.autoRevive = 19.0f;
    t.autoDrive = 3.06f;
    t.autoWarmth = 42.0f;
    // Waits for both the text and the disabled knob, so the checks below do not run between two
    // ticks.
    runUntil ([&] { return text().startsWith ("REMASTERED") && ! enabledNamed ("DE-HISS"); });
    // Crest and drive are shown to one decimal (11.64 → 11.6, 3.06 → 3.1); hiss and the other auto
    // values are shown whole (−62.4 → −62).
    EXPECT_EQ (text(), "REMASTERED  -  crest 11.6 dB  -  hiss -62 dB\nauto: de-hiss 35  -  revive 19  -  drive 3.1  -  warmth 42");
    EXPECT_FALSE (enabledNamed ("DE-HISS"));          // the analysis is applying its own values
    EXPECT_FALSE (enabledNamed ("REVIVE"));
    EXPECT_TRUE (enabledNamed ("RE-LISTEN"));
    EXPECT_TRUE (editor->getReadOut().isEnabled());

    set (ParamId::kelauto, 0.0f);
    runUntil ([&] { return text().endsWith ("REVIVE") && enabledNamed ("DE-HISS"); });
    EXPECT_EQ (text(), "REMASTERED  -  crest 11.6 dB  -  hiss -62 dB\nmanual: set DE-HISS and REVIVE");
    EXPECT_TRUE (enabledNamed ("DE-HISS"));
    EXPECT_TRUE (enabledNamed ("REVIVE"));

    // Held under the goal by the limiting budget: the first line says how far.
    t.heldLu = 2.08f;
    // With heldLu at 2.08, the first line gains "held 2.1 LU" and the reason for the hold.
    t.heldBy = (int) TrimForecast::Held::byLimitingBudget;
    runUntil ([&] { return text().contains ("held"); });
    EXPECT_EQ (text(), "REMASTERED  -  crest 11.6 dB  -  hiss -62 dB  -  held 2.1 LU under the target: limiting budget reached\n"
                       "manual: set DE-HISS and REVIVE");
}

TEST_F (TickFixture, RelistenKeyRestartsTheAnalysis)
{
    set (ParamId::kel, 1.0f);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    // Prepared before processBlock, at the rate the tone's phase step assumes.
    processor.prepareToPlay (48000.0, 512);

    // Six seconds of a steady tone give the analysis a result.
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    double phase = 0.0;
    const auto play = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            // A 220 Hz sine at 0.3 on both channels. The phase carries over between blocks, so the
            // tone has no jumps at block edges.
            for (int i = 0; i < 512; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 48000.0)
                audio.setSample (0, i, 0.3f * (float) std::sin (phase)), audio.setSample (1, i, 0.3f * (float) std::sin (phase));
            processor.processBlock (audio, midi);
        }
    };
    // 6 × 48000 / 512 is 562 whole blocks, just under six seconds.
    play (6 * 48000 / 512);
    ASSERT_EQ (t.listenState.load(), (int) ListenState::Remastered);
    pump();

    Kp::Button* relisten = nullptr;
    for (auto* c : editor->getFace().getChildren())
        if (auto* b = dynamic_cast<Kp::Button*> (c); b != nullptr && b->getText() == "RE-LISTEN")
            relisten = b;
    ASSERT_NE (relisten, nullptr);
    ASSERT_TRUE (relisten->isEnabled());
    // The click is followed by one block, so the audio side handles the restart before listenState
    // is read.
    Mouse::click (*relisten, { 10.0f, 10.0f });
    play (1);
    EXPECT_EQ (t.listenState.load(), (int) ListenState::Listening);
    runUntil ([&] { return editor->getReadOut().getText().startsWith ("LISTENING..."); });
    EXPECT_TRUE (editor->getReadOut().getText().startsWith ("LISTENING..."));
}

TEST_F (TickFixture, AnIdleWindowAsksForNoRepaintsWhileTheAnalysisAppliesItsValues)
{
    // KEL AI on with its result applied: DE-HISS and REVIVE are greyed out, and stay so
    // without being switched back and forth.
    set (ParamId::kel, 1.0f);
    set (ParamId::kelauto, 1.0f);
    t.listenState = (int) ListenState::Remastered;
    editor->setVisible (true);
    runUntil ([&] { return editor->getReadOut().getText().startsWith ("REMASTERED"); });
    // 900 ms lets the needles and glow settle after the text appears, before repaints are counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (900);

    // Counts repaints only from install onward, over the next second.
    auto& counter = RepaintCounter::install (*editor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    EXPECT_EQ (counter.repaints, 0);
}

TEST_F (TickFixture, AnIdleWindowAsksForNoRepaintsAndAPlayingOneDoes)
{
    editor->setVisible (true);
    t.inputPeak = 0.0f;
    t.outputPeak = 0.0f;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (900);   // glow, needles and pointers settle

    // Every repaint of any part of the window passes through the editor.
    auto& counter = RepaintCounter::install (*editor);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    EXPECT_EQ (counter.repaints, 0);

    t.inputPeak = 0.5f;
    t.outputPeak = 0.4f;
    t.glueGainReductionDb = -4.0f;
    // Non-zero telemetry must bring more than ten repaints within runUntil's wait.
    EXPECT_TRUE (runUntil ([&] { return counter.repaints > 10; }));
}
