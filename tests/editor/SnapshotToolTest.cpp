#include "../support/Pixels.h"

#include <gtest/gtest.h>

namespace
{
    struct Run { int exitCode; juce::String err; };

    Run snapshot (const juce::StringArray& args)
    {
        juce::StringArray command { KELVANE_SNAPSHOT_TOOL };
        command.addArray (args);
        juce::ChildProcess process;
        if (! process.start (command, juce::ChildProcess::wantStdErr))
            return { -1, "could not start" };
        auto text = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        return { (int) process.getExitCode(), text };
    }

    class SnapshotTool : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelvane-snapshot", "", false);
            ASSERT_TRUE (dir.createDirectory());
        }
        void TearDown() override { dir.deleteRecursively(); }

        juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }
        int fileCount() const { return dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                                     + dir.getNumberOfChildFiles (juce::File::findFiles, ".*"); }

        juce::File dir;
    };
}

TEST_F (SnapshotTool, WritesTheWindowAtTheRequestedScaleAndFinish)
{
    struct Row { const char* name; const char* scale; const char* finish; int w, h; };
    const Row rows[] { { "gold-1.0.png", "1.0", "gold", 1040, 490 }, { "walnut-1.5.png", "1.5", "walnut", 1560, 735 },
                       { "gold-1.25.png", "1.25", "gold", 1300, 613 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto run = snapshot ({ path (row.name), "--scale", row.scale, "--finish", row.finish });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile (row.name));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), row.w);
        EXPECT_EQ (image.getHeight(), row.h);
    }

    // The walnut finish is a light aluminium panel, the gold one a black panel.
    const auto gold = juce::ImageFileFormat::loadFrom (dir.getChildFile ("gold-1.0.png"));
    const auto walnut = juce::ImageFileFormat::loadFrom (dir.getChildFile ("walnut-1.5.png"));
    EXPECT_GT (Pixels::luminance (Pixels::meanAround (walnut, 780, 300, 6)),
               Pixels::luminance (Pixels::meanAround (gold, 520, 200, 4)) + 60.0f);
    EXPECT_EQ (fileCount(), 3);            // no temporary files left behind
}

TEST_F (SnapshotTool, SettingsUseTheRenderersVocabulary)
{
    const auto run = snapshot ({ path ("set.png"), "--set", "mode=vinyl", "--set", "drive=7.5", "--set", "kel=on" });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (dir.getChildFile ("set.png").existsAsFile());
}

TEST_F (SnapshotTool, BadArgumentsAreRefusedWithExitCodeTwoAndWriteNothing)
{
    const auto existing = dir.getChildFile ("existing.png");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    const std::vector<juce::StringArray> cases {
        {},
        { path ("out.txt") },
        { path ("a.png"), path ("b.png") },
        { path ("out.png"), "--scale", "2" },
        { path ("out.png"), "--scale", "0.9" },
        { path ("out.png"), "--scale", "big" },
        { path ("out.png"), "--scale" },
        { path ("out.png"), "--finish", "chrome" },
        { path ("out.png"), "--set", "drive" },
        { path ("out.png"), "--set", "drive=11" },
        { path ("out.png"), "--set", "loudness=3" },
        { path ("out.png"), "--set", "mode=Cassette" },
        { path ("out.png"), "--frobnicate" },
        { dir.getChildFile ("missing/out.png").getFullPathName() },
        { existing.getFullPathName(), "--set", "drive=-4" },
    };
    for (const auto& args : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto run = snapshot (args);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.err.startsWith ("kelvane-snapshot: ")) << run.err;
        EXPECT_EQ (fileCount(), 1);
    }
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
}
