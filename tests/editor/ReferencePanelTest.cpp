#include "editor/KelvaneEditor.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"

#include "../support/MatchFixtures.h"
#include "../support/MessageLoop.h"
#include "../support/Mouse.h"
#include "../support/TempFolder.h"
#include "../support/WavFiles.h"

#include <gtest/gtest.h>

// The faceplate's reference row: a song dropped on the faceplate becomes the reference and is
// named with its loudness; the key and the clear mark forget it; a refused file is said why.
namespace
{
    struct ReferenceRow : ::testing::Test
    {
        ReferenceRow() : editor (dynamic_cast<KelvaneEditor*> (processor.createEditorIfNeeded()))
        {
            folder = makeTempFolder ("kelvane-reference-row");
            writeWav (song(), MatchFixtures::original(), MatchFixtures::rate);
            folder.getChildFile ("notes.wav").replaceWithText ("not audio");
        }
        ~ReferenceRow() override
        {
            editor.reset();
            folder.deleteRecursively();
        }

        juce::File song() const { return folder.getChildFile ("Mastered Song.wav"); }
        ReferencePanel& row() { return editor->getReferencePanel(); }

        // Drops files on the faceplate, as a file manager does, and waits until they are read.
        void drop (const juce::File& file)
        {
            ASSERT_TRUE (editor->isInterestedInFileDrag ({ file.getFullPathName() }));
            editor->filesDropped ({ file.getFullPathName() }, 500, 200);
            ASSERT_TRUE (runUntil ([&] { return ! processor.isLoadingReference(); }, 30000));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (90);   // two ticks
        }

        void click (juce::Component& c) { Mouse::click (c, c.getLocalBounds().getCentre().toFloat()); }

        KelvaneProcessor processor;
        std::unique_ptr<KelvaneEditor> editor;
        juce::File folder;
    };
}

TEST_F (ReferenceRow, ASongDroppedOnTheFaceplateIsNamedWithItsLoudnessAndTheKeyForgetsIt)
{
    EXPECT_FALSE (row().getKey().isLit());
    EXPECT_FALSE (row().getMatchKnob().isEnabled());   // nothing to match yet
    EXPECT_EQ (row().getWindow().upperLine(), "NO REFERENCE");

    drop (song());
    ASSERT_TRUE (processor.getReference().has_value());
    EXPECT_TRUE (row().getKey().isLit());
    EXPECT_TRUE (row().getMatchKnob().isEnabled());
    EXPECT_EQ (row().getWindow().upperLine(), "Mastered Song.wav");
    EXPECT_TRUE (row().getWindow().lowerLine().startsWith (juce::String (processor.getReference()->integratedLufs, 1) + " LUFS"))
        << row().getWindow().lowerLine();
    // The key says in words what the window shows in figures, and that the match is to come.
    EXPECT_TRUE (row().getKey().getTooltip().contains ("Mastered Song.wav")) << row().getKey().getTooltip();
    EXPECT_TRUE (row().getKey().getTooltip().contains ("once KEL AI has heard the song")) << row().getKey().getTooltip();
    // The readout's goal is now the reference's loudness.
    const auto lines = editor->getLoudnessReadout().lines();
    const auto goal = std::find_if (lines.begin(), lines.end(), [] (const auto& l) { return l.name == "reference"; });
    ASSERT_NE (goal, lines.end());
    EXPECT_EQ (goal->value, juce::String (processor.getReference()->integratedLufs, 1));

    click (row().getKey());   // a second press forgets it
    EXPECT_FALSE (processor.getReference().has_value());
    EXPECT_FALSE (row().getKey().isLit());
    EXPECT_EQ (row().getWindow().upperLine(), "NO REFERENCE");
    EXPECT_EQ (row().getChooser(), nullptr);   // forgetting opens nothing
}

TEST_F (ReferenceRow, ARefusedFileIsSaidWhyUntilTheClearMarkAndLeavesTheReferenceInUse)
{
    drop (song());
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ folder.getChildFile ("readme.txt").getFullPathName() }));

    editor->filesDropped ({ folder.getChildFile ("notes.wav").getFullPathName() }, 500, 200);
    ASSERT_TRUE (runUntil ([&] { return ! processor.isLoadingReference(); }, 30000));
    ASSERT_TRUE (runUntil ([&] { return editor->getReadOut().getText().startsWith ("REFERENCE NOT TAKEN"); }));
    EXPECT_TRUE (editor->getReadOut().getText().contains ("notes.wav")) << editor->getReadOut().getText();
    EXPECT_EQ (row().getWindow().upperLine(), "Mastered Song.wav");   // the one in use stays

    click (row().getClearMark());
    EXPECT_FALSE (processor.getReference().has_value());
    ASSERT_TRUE (runUntil ([&] { return ! editor->getReadOut().getText().startsWith ("REFERENCE NOT TAKEN"); }));
}

TEST_F (ReferenceRow, WithoutAReferenceTheKeyOpensAChooserOnceAndNeverWaitsForIt)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the chooser is a window of its own: it needs a display (the test command starts one)";
    click (row().getKey());
    ASSERT_NE (row().getChooser(), nullptr);
    const auto* first = row().getChooser();
    click (row().getKey());                  // a second press while it is open opens no other
    EXPECT_EQ (row().getChooser(), first);
    EXPECT_FALSE (processor.getReference().has_value());
}
