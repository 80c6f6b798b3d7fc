/*
 * Runs the snapshot tool as a separate process and checks its exit code, its output text and the
 * images it writes into a temporary folder. One group of tests checks image size and finish,
 * settings and the refusal of bad arguments. Another reads the meters off a snapshot image the way
 * a user would, by finding the needle angle and the lit LED count at fixed window positions. A
 * further test compares the figures the tool prints with libebur128 measurements of the same
 * programme processed through ProcessorHarness.
 */
#include "../support/Ebur128Reference.h"
#include "../support/ProcessorHarness.h"
#include "../support/Signals.h"
#include "../support/TempFolder.h"
#include "../support/Pixels.h"
#include "../support/ToolRun.h"
#include "../support/WavFiles.h"
#include "mastering/TargetMode.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <map>

namespace
{
    ToolRun snapshot (const juce::StringArray& args)
    {
        // Every test in this file runs the same tool binary, whose path comes from
        // KELVANE_SNAPSHOT_TOOL.
        return runTool (KELVANE_SNAPSHOT_TOOL, args, true);
    }

    class SnapshotTool : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Each test gets a fresh folder, and TearDown removes it, so fileCount sees only what
            // the current test wrote.
            dir = makeTempFolder ("kelvane-snapshot");
            ASSERT_TRUE (dir.isDirectory());
        }
        void TearDown() override { dir.deleteRecursively(); }

        juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }
        // The first count takes visible files and folders. The second adds dot-files, so a hidden
        // temporary file left behind would also be counted.
        int fileCount() const { return dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                                     + dir.getNumberOfChildFiles (juce::File::findFiles, ".*"); }

        juce::File dir;
    };
}

TEST_F (SnapshotTool, WritesTheWindowAtTheRequestedScaleAndFinish)
{
    struct Row { const char* name; const char* scale; const char* finish; int w, h; };
    // The sizes are the 1040 × 490 window times the scale. At 1.25, 612.5 becomes 613 rows.
    const Row rows[] { { "gold-1.0.png", "1.0", "gold", 1040, 490 }, { "walnut-1.5.png", "1.5", "walnut", 1560, 735 },
                       { "gold-1.25.png", "1.25", "gold", 1300, 613 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto run = snapshot ({ path (row.name), "--scale", row.scale, "--finish", row.finish });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto image = juce::ImageFileFormat::loadFrom (dir.getChildFile (row.name));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), row.w);
        EXPECT_EQ (image.getHeight(), row.h);
    }

    // The walnut finish is a light aluminium panel, the gold one a black panel.
    const auto gold = juce::ImageFileFormat::loadFrom (dir.getChildFile ("gold-1.0.png"));
    const auto walnut = juce::ImageFileFormat::loadFrom (dir.getChildFile ("walnut-1.5.png"));
    // The sample points are scaled with the two images, since 705 and 315 are 470 and 210 times
    // 1.5.
    EXPECT_GT (Pixels::luminance (Pixels::meanAround (walnut, 705, 315, 6)),
               Pixels::luminance (Pixels::meanAround (gold, 470, 210, 4)) + 60.0f);
    // Exactly the three requested images remain in the folder.
    EXPECT_EQ (fileCount(), 3);            // no temporary files left behind
}

TEST_F (SnapshotTool, SettingsUseTheRenderersVocabulary)
{
    // Settings are passed as name=value pairs, and the names and values must be ones the tool
    // accepts.
    const auto run = snapshot ({ path ("set.png"), "--set", "mode=vinyl", "--set", "drive=7.5", "--set", "kel=on" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (dir.getChildFile ("set.png").existsAsFile());
}

TEST_F (SnapshotTool, BadArgumentsAreRefusedWithExitCodeTwoAndWriteNothing)
{
    const auto existing = dir.getChildFile ("existing.png");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    // Each case must fail before writing anything. The last case names the existing file as output
    // and checks that an invalid setting leaves its contents untouched.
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
        EXPECT_TRUE (run.output.startsWith ("kelvane-snapshot: ")) << run.output;
        // Only existing.png is in the folder, so the count stays 1 after every refused run.
        EXPECT_EQ (fileCount(), 1);
    }
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
}

namespace
{
    // Reads a snapshot at scale 1.0 as a user would: where a meter's needle points (degrees
    // from straight up) and how many LEDs of the ladder are lit.
    float needleDegrees (const juce::Image& shot, int meterX)
    {
        // The meter face starts 76 rows down the window. The scan row is 78 rows below that, the
        // same offset the widget test scans at.
        const float rowY = 76.0f + 78.0f;
        int darkestX = -1;
        float darkest = 1e9f;
        for (int x = meterX + 8; x < meterX + 182; ++x)
        {
            const float l = Pixels::luminance (shot.getPixelAt (x, (int) rowY));
            if (l < darkest) { darkest = l; darkestX = x; }
        }
        const float innerW = 176.0f, innerH = 92.0f, radius = 0.62f * innerW;
        // The pivot is the widget test's pivot shifted by the meter's place in the window: x is
        // meterX + 95, and y is 76 + 138.52 = 214.52.
        const float cx = (float) meterX + 7.0f + 0.5f * innerW, cy = 76.0f + 7.0f + 0.2f * innerH + radius + 4.0f;
        // The added 0.5 measures from the centre of the darkest pixel, since at scale 1 one pixel
        // is one unit.
        return juce::radiansToDegrees (std::atan2 ((float) darkestX + 0.5f - cx, cy - rowY));
    }

    int litLeds (const juce::Image& shot)
    {
        const float e = (350.0f - 21.0f * 3.0f) / 22.0f;
        int lit = 0;
        for (int i = 0; i < 22; ++i)
            lit += Pixels::luminance (Pixels::meanAround (shot, (int) (630.0f + (e + 3.0f) * (float) i + e * 0.5f), 150, 1)) > 110.0f ? 1 : 0;
        return lit;
    }
}

TEST_F (SnapshotTool, PlayingTheDemoShowsTheChorusLouderThanTheVerseAndSilenceAtRest)
{
    const auto shoot = [&] (const char* name, juce::StringArray extra) {
        juce::StringArray args { path (name) };
        args.addArray (extra);
        const auto run = snapshot (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return juce::ImageFileFormat::loadFrom (dir.getChildFile (name));
    };

    const auto verse = shoot ("verse.png", { "--play", "demo", "--at", "10", "--set", "mode=Club", "--set", "input=9" });
    const auto chorus = shoot ("chorus.png", { "--play", "demo", "--at", "20", "--set", "mode=Club", "--set", "input=9" });
    ASSERT_TRUE (verse.isValid() && chorus.isValid());

    const float verseIn = needleDegrees (verse, 56), chorusIn = needleDegrees (chorus, 56);
    EXPECT_GT (verseIn, -36.0f);                       // the verse moves the needle off its peg
    EXPECT_GT (chorusIn, verseIn + 4.0f);              // 6 dB louder reads further right
    // The second meter, at x 262, must read at least as far right on the chorus as on the verse.
    EXPECT_GE (needleDegrees (chorus, 262), needleDegrees (verse, 262));
    EXPECT_GT (litLeds (chorus), litLeds (verse));

    // Silence: needles on their left pegs, the ladder dark.
    juce::AudioBuffer<float> silence (2, 96000);
    silence.clear();
    const auto wav = dir.getChildFile ("silence.wav");
    writeWav (wav, silence, 48000.0, 24);
    const auto quiet = shoot ("quiet.png", { "--play", wav.getFullPathName(), "--at", "1.5" });
    // With no signal, both needles rest against the left peg at about -40 degrees.
    EXPECT_NEAR (needleDegrees (quiet, 56), -40.0f, 1.0f);
    EXPECT_NEAR (needleDegrees (quiet, 262), -40.0f, 1.0f);
    EXPECT_EQ (litLeds (quiet), 0);
}

TEST_F (SnapshotTool, PrintedMetersReadWhatAnIndependentMeterReadsOfTheSameOutput)
{
    // A programme with a quiet and a loud part and a steady end, mastered with the defaults as
    // the tool plays it; the same processing here gives the output libebur128 measures.
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        const double rate = 48000.0;
        // Noise runs for 8 seconds. The sine added from 3 seconds lasts 5 seconds, so the loud
        // part runs to the very end.
        auto input = Signals::noise (channels, (int) rate * 8, 0.05f, 3);
        const auto loud = Signals::sine (channels, (int) rate * 5, 440.0, rate, 0.4f);
        for (int c = 0; c < channels; ++c)
            input.addFrom (c, (int) rate * 3, loud, c, 0, (int) rate * 5);
        const auto wav = dir.getChildFile ("programme.wav");
        writeWav (wav, input, rate, 32);

        const auto run = runTool (KELVANE_SNAPSHOT_TOOL, { path ("meters.png"), "--play", wav.getFullPathName(), "--print-meters" }, false);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        std::map<juce::String, juce::String> printed;
        // Each meter line has exactly three tokens, name, figure and unit. Three-token lines that
        // start with "Wrote" are skipped.
        for (const auto& line : juce::StringArray::fromLines (run.output))
            if (const auto words = juce::StringArray::fromTokens (line, " ", ""); words.size() == 3 && ! line.startsWith ("Wrote"))
                printed[words[0]] = words[1] + " " + words[2];

        ProcessorHarness h (rate, 512, channels);
        const auto output = h.processed (input);
        // The figure is the number before the first space of a printed entry. A missing name reads
        // as 0.
        const auto figure = [&] (const char* name) { return printed[name].upToFirstOccurrenceOf (" ", false, false).getDoubleValue(); };

        EXPECT_EQ (printed["integrated"].fromFirstOccurrenceOf (" ", false, false), "LUFS");
        EXPECT_NEAR (figure ("integrated"), Ebur128Reference::integratedLufs (output, rate), 0.1);
        EXPECT_EQ (printed["target"], juce::String (targetModeTable[0].loudnessTargetLufs, 1) + " LUFS");
        // The printed gain must equal the change in integrated loudness from input to output.
        EXPECT_NEAR (figure ("gain"), Ebur128Reference::integratedLufs (output, rate) - Ebur128Reference::integratedLufs (input, rate), 0.15);

        const auto peak = Ebur128Reference::truePeakDb (output, rate);
        // Stereo prints a true peak for each channel and no combined entry. Mono prints only the
        // single one.
        if (channels == 2)
        {
            EXPECT_NEAR (std::max (figure ("true-peak-left"), figure ("true-peak-right")), peak, 0.2);
            EXPECT_EQ (printed.count ("true-peak"), 0u);
        }
        else
        {
            EXPECT_NEAR (figure ("true-peak"), peak, 0.2);
            EXPECT_EQ (printed.count ("true-peak-left"), 0u);
        }

        // The end is a steady tone: momentary and short-term read its loudness.
        const auto end = Ebur128Reference::measured (output, rate, EBUR128_MODE_M | EBUR128_MODE_S, 0);
        double momentary = 0.0, shortTerm = 0.0;
        // Momentary loudness reads a 400 ms window and short-term a 3 s window, both lying within
        // the final 5-second tone.
        ebur128_loudness_momentary (end.get(), &momentary);
        ebur128_loudness_shortterm (end.get(), &shortTerm);
        EXPECT_NEAR (figure ("momentary"), momentary, 0.1);
        EXPECT_NEAR (figure ("short-term"), shortTerm, 0.1);
        EXPECT_NEAR (figure ("range"), Ebur128Reference::loudnessRange10Hz (output, rate), 1.0);
    }
}

TEST_F (SnapshotTool, PlaybackArgumentsAreChecked)
{
    const auto text = dir.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    // The cases are --at without --play, times the demo refuses, a missing or non-audio file, and
    // flags given without their value.
    const std::vector<juce::StringArray> cases {
        { path ("a.png"), "--at", "3" },
        { path ("a.png"), "--play", "demo", "--at", "46" },
        { path ("a.png"), "--play", "demo", "--at", "-1" },
        { path ("a.png"), "--play", "demo", "--at", "soon" },
        { path ("a.png"), "--play", dir.getChildFile ("missing.wav").getFullPathName() },
        { path ("a.png"), "--play", text.getFullPathName() },
        { path ("a.png"), "--play" },
        { path ("a.png"), "--compare" },
    };
    for (const auto& args : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto run = snapshot (args);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.startsWith ("kelvane-snapshot: ")) << run.output;
        // A refused run must not create the output image.
        EXPECT_FALSE (dir.getChildFile ("a.png").exists());
    }
}
