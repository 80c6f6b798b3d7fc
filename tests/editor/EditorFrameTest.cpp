/*
 * Tests the editor window as a whole. It opens at 1040 × 490, resizes only at that aspect ratio,
 * and scales the face by a transform on its parent between 1x and 1.5x. The face's cached plate is
 * rendered at the window's pixel size. The finish choice is stored in the processor's state and
 * survives save and restore. The printed version replaces its placeholder. Repeated opening and
 * closing, including a real desktop window with audio and automation running, leaves the processor
 * working.
 */
#include "../support/AudioAndAutomation.h"
#include "../support/Mouse.h"
#include "../support/Pixels.h"
#include "../support/StateFixtures.h"
#include "editor/KelvaneEditor.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

namespace
{
    std::unique_ptr<KelvaneEditor> openEditor (KelvaneProcessor& processor)
    {
        // The caller owns what createEditorIfNeeded returns, so the unique_ptr closes the editor
        // when it goes. A result that is not a KelvaneEditor becomes an empty pointer, which the
        // first test asserts against.
        auto* editor = dynamic_cast<KelvaneEditor*> (processor.createEditorIfNeeded());
        return std::unique_ptr<KelvaneEditor> (editor);
    }

    // Runs queued messages for 30 ms so that asynchronous updates and pending deletions finish
    // before the test goes on.
    void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }
}

TEST (EditorFrame, OpensAtTheDesignSizeAndScalesUniformlyBetweenOneAndOneAndAHalf)
{
    KelvaneProcessor processor;
    auto editor = openEditor (processor);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1040);
    EXPECT_EQ (editor->getHeight(), 490);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_TRUE (editor->isOpaque());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1040);
    EXPECT_EQ (constrainer->getMinimumHeight(), 490);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1560);
    EXPECT_EQ (constrainer->getMaximumHeight(), 735);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1040.0 / 490.0, 1e-9);

    struct Row { int width; float scale; };
    // Expected scale is width / 1040, held between 1 and 1.5. So 1300 gives 1.25, 900 stays at
    // 1.0, and 2000 is held at 1.5.
    const Row rows[] { { 1300, 1.25f }, { 1040, 1.0f }, { 900, 1.0f }, { 1560, 1.5f }, { 2000, 1.5f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.width);
        // Height follows the aspect ratio, e.g. 2000 × 490 / 1040 = 942.3, rounded to 942.
        editor->setSize (row.width, juce::roundToInt ((float) row.width * 490.0f / 1040.0f));
        EXPECT_FLOAT_EQ (editor->getScale(), row.scale);
        auto& face = editor->getFace();
        // The face keeps its design bounds at every size; only its parent's transform changes.
        EXPECT_EQ (face.getBounds(), juce::Rectangle<int> (0, 0, 1040, 490));
        // Mapping the face's far corner through the parent's transform gives the size actually
        // shown.
        const auto shown = juce::Point<float> (1040.0f, 490.0f).transformedBy (face.getParentComponent()->getTransform());
        EXPECT_FLOAT_EQ (shown.x, 1040.0f * row.scale);
        EXPECT_FLOAT_EQ (shown.y, 490.0f * row.scale);
    }
}

TEST (EditorFrame, FaceIsRenderedAtTheWindowsPixelSizeWithNoDoubleScaling)
{
    KelvaneProcessor processor;
    auto editor = openEditor (processor);
    editor->setSize (1560, 735);
    // A snapshot at scale 1 makes each image pixel one window pixel, so it lines up with the plate
    // cached at 1560 × 735.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 1560);
    const auto& plate = editor->getFace().getCachedPlate();
    EXPECT_EQ (plate.getWidth(), 1560);
    EXPECT_EQ (plate.getHeight(), 735);
    // Where no widget covers the plate (a band between the meters and the knobs, left of the
    // reference row), the window's pixels are the cached plate's pixels, one to one.
    int differing = 0;
    // Samples every third row from 300 to 345 and every fifth column below 720.
    for (int y = 300; y < 348; y += 3)
        for (int x = 0; x < 720; x += 5)
            differing += image.getPixelAt (x, y) != plate.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST (EditorFrame, FinishFollowsTheSavedStateAndSwitchesBackAndForth)
{
    KelvaneProcessor processor;
    // A fresh processor's state has no walnut property, which the first editor must read as gold.
    EXPECT_FALSE (processor.parameters.state.hasProperty (StateProperty::walnut));
    {
        auto editor = openEditor (processor);
        EXPECT_TRUE (editor->getLook().finish().dark);          // no property: gold

        editor->switchFinish();
        EXPECT_TRUE ((bool) processor.parameters.state.getProperty (StateProperty::walnut));
        EXPECT_FALSE (editor->getLook().finish().dark);
        // Lets pending messages run before this editor is destroyed and the next one opens.
        pump();
    }
    {
        // A new window shows the switched finish, and the choice travels with the saved state.
        auto editor = openEditor (processor);
        EXPECT_FALSE (editor->getLook().finish().dark);

        juce::MemoryBlock saved;
        // Saves the state and loads it into a second processor, which must show walnut too.
        processor.getStateInformation (saved);
        KelvaneProcessor restored;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        auto other = openEditor (restored);
        EXPECT_FALSE (other->getLook().finish().dark);

        editor->switchFinish();
        // Switching back writes false, so the property stays present with the value false.
        EXPECT_FALSE ((bool) processor.parameters.state.getProperty (StateProperty::walnut));
        EXPECT_TRUE (editor->getLook().finish().dark);
        pump();
    }
}

TEST (EditorFrame, VersionIsPrintedOnTheFace)
{
    KelvaneProcessor processor;
    auto editor = openEditor (processor);
    const auto& texts = editor->getFace().getTexts();
    // Twelve plate texts; the last one carries the version.
    ASSERT_EQ (texts.size(), 12u);
    EXPECT_EQ (texts[11].text, "KELVANE  v1.3.1");
    for (const auto& t : texts)
        EXPECT_FALSE (t.text.contains ("@VER@"));
}

TEST (EditorFrame, OpeningAndClosingManyWindowsLeavesTheProcessorRunning)
{
    KelvaneProcessor processor;
    // Prepared at 48 kHz with 256-sample blocks before processBlock is called from the loop.
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 5; ++i)
    {
        auto editor = openEditor (processor);
        editor->setSize (1300, 613);
        editor->createComponentSnapshot (editor->getLocalBounds());
        audio.clear();
        processor.processBlock (audio, midi);
        editor.reset();
        // After each close the processor has no active editor left, so the next
        // createEditorIfNeeded builds a new one.
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
    pump();
}

TEST (EditorWindow, OpensOnTheDesktopAndSurvivesAudioAutomationAndRelistenPresses)
{
    // A real peer needs an X display, so without DISPLAY the test is skipped rather than failed.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (the test command starts one)";

    KelvaneProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    StateFixtures::setRealValue (processor, ParamId::kel, 1.0f);

    auto* kel = processor.parameters.getParameter (ParamId::kel);   // stays on, so RE-LISTEN can be pressed
    // The filter keeps kel out of the parameters AudioAndAutomation drives, since automating kel
    // could turn it off.
    auto running = std::make_unique<AudioAndAutomation> (processor, [kel] (auto* p) { return p != kel; });

    int presses = 0;
    for (int round = 0; round < 6; ++round)
    {
        auto editor = openEditor (processor);
        // Shown as a temporary desktop window so the peer exists and real message traffic reaches
        // the editor.
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        EXPECT_NE (editor->getPeer(), nullptr);
        for (int i = 0; i < 4; ++i)
        {
            pump();
            // Searches the face's children on each pump and clicks RE-LISTEN only while it is
            // enabled.
            for (auto* c : editor->getFace().getChildren())
                if (auto* b = dynamic_cast<Kp::Button*> (c); b != nullptr && b->getText() == "RE-LISTEN" && b->isEnabled())
                {
                    Mouse::click (*b, { 20.0f, 10.0f });
                    ++presses;
                }
        }
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (shot.getWidth(), 1040);
        editor->removeFromDesktop();
    }

    // Read before running is destroyed. More than 100 blocks shows the audio kept being processed
    // through the six windows.
    const int blocks = running->blocks.load();
    running.reset();
    EXPECT_GT (blocks, 100);
    EXPECT_GT (presses, 0);
}
