#include "../support/TempFolder.h"
#include "../support/Ebur128Reference.h"
#include "../support/Signals.h"
#include "../support/Songs.h"
#include "../support/ToolRun.h"
#include "../support/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <limits>

#include <sndfile.h>

namespace
{
    ToolRun render (const juce::StringArray& args, bool captureStdErr = false)
    {
        return runTool (KELVANE_RENDER_TOOL, args, captureStdErr);
    }

    class RenderTool : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            dir = makeTempFolder ("kelvane-render");
            ASSERT_TRUE (dir.isDirectory());
        }
        void TearDown() override { dir.deleteRecursively(); }

        juce::StringArray filesIn() const
        {
            juce::StringArray names;
            for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
                names.add (f.getFileName());
            names.sort (false);
            return names;
        }

        juce::File dir;
    };
}

TEST_F (RenderTool, OutputHasTheInputsLengthAndAlignment)
{
    const double rate = 44100.0;
    juce::AudioBuffer<float> input (2, 30001);
    input.clear();
    input.setSample (0, 10000, 0.5f);
    input.setSample (1, 10000, 0.5f);
    const auto in = dir.getChildFile ("impulse.wav"), out = dir.getChildFile ("impulse-out.wav");
    writeWav (in, input, rate);

    // Plain, and with KEL AI listening to the whole file before it masters.
    for (const auto* kel : { "kel=off", "kel=on" })
    {
        const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--float", "--set", "mix=0", "--block", "333",
                                   "--set", kel });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        double outRate = 0.0;
        const auto output = readAudio (out, &outRate);
        EXPECT_EQ (outRate, rate);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        ASSERT_EQ (output.getNumChannels(), 2);

        int peakAt = 0;
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (std::abs (output.getSample (0, i)) > std::abs (output.getSample (0, peakAt)))
                peakAt = i;
        EXPECT_NEAR (peakAt, 10000, 1) << kel;
        EXPECT_GT (std::abs (output.getSample (0, peakAt)), 0.3f) << kel;
    }
}

TEST_F (RenderTool, SettingsApplyAndBadSettingsAreNamed)
{
    const double rate = 48000.0;
    const auto in = dir.getChildFile ("noise.wav");
    writeWav (in, Signals::noise (2, 96000, 0.3f, 131), rate);

    auto outputLufs = [&] (const juce::StringArray& sets) {
        juce::StringArray args { in.getFullPathName(), dir.getChildFile ("o.wav").getFullPathName(), "--report", "json" };
        for (const auto& s : sets)
            args.addArray (juce::StringArray { "--set", s });
        const auto run = render (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return juce::JSON::parse (run.output);
    };

    const auto plain = outputLufs ({});
    const auto quieter = outputLufs ({ "output=-6", "mode=streaming", "limiter=off" });
    const auto reference = outputLufs ({ "mode=Streaming", "limiter=OFF" });
    EXPECT_NEAR ((double) quieter["outputLoudness"]["integratedLufs"], (double) reference["outputLoudness"]["integratedLufs"] - 6.0, 0.05);
    EXPECT_TRUE (plain["analysis"].isVoid());
    EXPECT_EQ (outputLufs ({ "kel=on" })["analysis"]["listenState"].toString(), "listening");   // 2 s: no window yet

    struct Bad { const char* set; const char* mentions; };
    const Bad bads[] = {
        { "loudness=3", "unknown parameter 'loudness'" },
        { "drive=11", "drive: '11' is outside its range 0 to 10" },
        { "input=-12.5", "input: '-12.5' is outside its range -12 to 12" },
        { "mode=Techno", "CD, Instagram, Radio, Vinyl, Club, Streaming" },
        { "kel=maybe", "kel: 'maybe' is not on or off" },
        { "bias=", "bias" },
    };
    for (auto bad : bads)
    {
        const auto out = dir.getChildFile ("bad.wav");
        const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--set", bad.set }, true);
        EXPECT_EQ (run.exitCode, 2) << bad.set;
        EXPECT_TRUE (run.output.contains (bad.mentions)) << run.output;
        EXPECT_FALSE (out.exists()) << bad.set;
    }
}

TEST_F (RenderTool, TruePeakSwitchKeepsTheReportedTruePeakUnderTheCeiling)
{
    // A loud, bright programme whose limited samples hide inter-sample overs: the Streaming
    // target's ceiling is -1.5 dB.
    const double rate = 44100.0;
    const auto in = dir.getChildFile ("loud.wav");
    auto loud = Signals::noise (2, (int) (4 * rate), 0.9f, 141);
    loud.addFrom (0, 0, Signals::sine (1, (int) (4 * rate), 11025.0, rate, 0.9f), 0, 0, (int) (4 * rate));
    writeWav (in, loud, rate);

    const auto truePeakWith = [&] (const char* truePeak) {
        const auto out = dir.getChildFile (juce::String ("tp-") + truePeak + ".wav");
        const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--report", "json", "--float",
                                   "--set", "mode=Streaming", "--set", juce::String ("truepeak=") + truePeak });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        // The report's true peak is the chain's 4x meter's; libebur128's resampler reads the
        // same file within a tenth of a dB.
        const auto reported = (double) juce::JSON::parse (run.output)["outputLoudness"]["truePeakDbtp"];
        EXPECT_NEAR (reported, Ebur128Reference::truePeakDb (readAudio (out), rate), 0.1);
        return reported;
    };
    EXPECT_GT (truePeakWith ("off"), -1.0);
    EXPECT_LE (truePeakWith ("on"), -1.45);
}

TEST_F (RenderTool, BadInputIsRefusedWithoutLeavingOrDamagingFiles)
{
    const auto good = dir.getChildFile ("good.wav");
    writeWav (good, Signals::noise (2, 4800, 0.3f, 132), 48000.0);
    const auto textFile = dir.getChildFile ("notes.wav");
    textFile.replaceWithText ("these are not samples");
    const auto corrupt = dir.getChildFile ("corrupt.flac");
    juce::MemoryBlock noise (5000);
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    corrupt.replaceWithData (noise.getData(), noise.getSize());
    const auto surround = dir.getChildFile ("surround.wav");
    writeWav (surround, Signals::noise (3, 4800, 0.3f, 133), 48000.0);
    const auto existing = dir.getChildFile ("existing.wav");
    existing.replaceWithText ("keep me");
    // A header whose data chunk claims 2 GB over 4800 frames: rendering what is not there
    // would take hours.
    const auto inflated = dir.getChildFile ("inflated.wav");
    {
        juce::MemoryBlock bytes;
        good.loadFileAsData (bytes);
        auto* b = static_cast<char*> (bytes.getData());
        const char tag[] = "data";
        auto* chunk = std::search (b, b + bytes.getSize(), tag, tag + 4);
        ASSERT_LT (chunk + 8, b + bytes.getSize());
        const juce::uint32 claimed = juce::ByteOrder::swapIfBigEndian (juce::uint32 { 0x7ffffff0 });
        std::memcpy (chunk + 4, &claimed, 4);
        inflated.replaceWithData (bytes.getData(), bytes.getSize());
    }

    struct Case { const char* name; juce::StringArray args; };
    const Case cases[] = {
        { "missing input", { dir.getChildFile ("nope.wav").getFullPathName(), existing.getFullPathName() } },
        { "text input", { textFile.getFullPathName(), existing.getFullPathName() } },
        { "corrupt input", { corrupt.getFullPathName(), existing.getFullPathName() } },
        { "three channels", { surround.getFullPathName(), existing.getFullPathName() } },
        { "inflated header", { inflated.getFullPathName(), existing.getFullPathName() } },
        // libsndfile never returned from opening these (found by fuzzing).
        { "RF64 data chunk past the end", { juce::File (KELVANE_TEST_CORPUS).getChildFile ("audio_reader/regression-rf64-data-chunk-past-the-end.wav").getFullPathName(),
                                            existing.getFullPathName() } },
        { "RF64 without ds64", { juce::File (KELVANE_TEST_CORPUS).getChildFile ("audio_reader/regression-rf64-without-ds64.wav").getFullPathName(),
                                 existing.getFullPathName() } },
        { "LIST subchunk wrapping libsndfile's sum", { juce::File (KELVANE_TEST_CORPUS).getChildFile ("audio_reader/regression-rf64-list-subchunk-wraps.wav").getFullPathName(),
                                                       existing.getFullPathName() } },
        { "output is input", { good.getFullPathName(), good.getFullPathName() } },
        { "no output folder", { good.getFullPathName(), dir.getChildFile ("missing/out.wav").getFullPathName() } },
        { "unknown output type", { good.getFullPathName(), dir.getChildFile ("out.txt").getFullPathName() } },
        { "float flac", { good.getFullPathName(), dir.getChildFile ("out.flac").getFullPathName(), "--float" } },
        { "no output", { good.getFullPathName() } },
        { "bad block", { good.getFullPathName(), dir.getChildFile ("x.wav").getFullPathName(), "--block", "0" } },
    };

    const auto before = filesIn();
    const auto goodBytes = good.loadFileAsString();
    for (const auto& c : cases)
    {
        const auto run = render (c.args, true);
        EXPECT_EQ (run.exitCode, 2) << c.name;
        EXPECT_TRUE (run.output.startsWith ("kelvane-render: ")) << c.name << ": " << run.output;
        EXPECT_EQ (filesIn(), before) << c.name;
    }
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_EQ (good.loadFileAsString(), goodBytes);
}

TEST_F (RenderTool, AFileWithNonFiniteSamplesIsRefusedSayingHowManyAndWhere)
{
    const double rate = 48000.0;
    struct Case { const char* name; float value; int channels, channel, first, count; const char* where; };
    const Case cases[] = {
        { "ten NaN one second in, right", std::numeric_limits<float>::quiet_NaN(), 2, 1, 48000, 10,
          "10 samples that are not numbers (NaN or infinity); the first is at 1.000 s (sample 48000) in channel 2 (right)" },
        { "one infinity, left", std::numeric_limits<float>::infinity(), 2, 0, 12345, 1,
          "1 sample that is not a number (NaN or infinity); the first is at 0.257 s (sample 12345) in channel 1 (left)" },
        { "mono", -std::numeric_limits<float>::infinity(), 1, 0, 96000, 3,
          "3 samples that are not numbers (NaN or infinity); the first is at 2.000 s (sample 96000) in the only channel" },
    };
    for (const auto& c : cases)
    {
        auto audio = Signals::noise (c.channels, (int) (3 * rate), 0.3f, 151);
        for (int i = c.first; i < c.first + c.count; ++i)
            audio.setSample (c.channel, i, c.value);
        const auto in = dir.getChildFile ("damaged.wav"), out = dir.getChildFile ("out.wav");
        writeWav (in, audio, rate);

        const auto run = render ({ in.getFullPathName(), out.getFullPathName() }, true);
        EXPECT_EQ (run.exitCode, 2) << c.name;
        EXPECT_TRUE (run.output.contains (juce::String ("damaged.wav has ") + c.where)) << c.name << ": " << run.output;
        EXPECT_FALSE (out.exists()) << c.name;
        EXPECT_EQ (filesIn(), juce::StringArray ({ "damaged.wav" })) << c.name;
    }

    // Huge but finite values are audio the plug-in silences, not damage: the file renders.
    auto hot = Signals::noise (2, (int) rate, 0.3f, 152);
    hot.setSample (0, 100, 1.0e30f);
    const auto in = dir.getChildFile ("huge.wav"), out = dir.getChildFile ("huge-out.wav");
    writeWav (in, hot, rate);
    const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--float" }, true);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("warning: huge.wav has 1 sample beyond +60 dBFS, mastered as silence; the first is at 0.002 s (sample 100) in channel 1 (left)"))
        << run.output;
    const auto written = readAudio (out);
    EXPECT_LT (written.getMagnitude (0, written.getNumSamples()), 1.0f);
}

TEST_F (RenderTool, JsonReportAgreesWithTheWrittenFile)
{
    const double rate = 48000.0;
    const auto in = dir.getChildFile ("music.flac"), out = dir.getChildFile ("mastered.flac");
    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (in), rate, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        const auto music = Signals::sine (2, (int) (8 * rate), 220.0, rate, 0.25f);
        writer->writeFromAudioSampleBuffer (music, 0, music.getNumSamples());
    }

    const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--report", "json", "--set", "kel=on" });
    ASSERT_EQ (run.exitCode, 0);
    const auto report = juce::JSON::parse (run.output);
    ASSERT_TRUE (report.isObject()) << run.output;

    const auto written = readAudio (out);
    ASSERT_EQ (written.getNumSamples(), (int) (8 * rate));
    EXPECT_NEAR ((double) report["outputLoudness"]["integratedLufs"], Ebur128Reference::integratedLufs (written, rate), 0.02);

    // The plug-in's own meters heard the same master (and the latency's lead-in of silence).
    const auto plugin = report["pluginMeters"];
    ASSERT_TRUE (plugin.isObject()) << run.output;
    EXPECT_NEAR ((double) plugin["integratedLufs"], Ebur128Reference::integratedLufs (written, rate), 0.1);
    EXPECT_NEAR ((double) plugin["truePeakDbtp"], Ebur128Reference::truePeakDb (written, rate), 0.2);
    EXPECT_NEAR ((double) plugin["loudnessRangeLu"], Ebur128Reference::loudnessRange10Hz (written, rate), 1.0);
    EXPECT_NEAR ((double) plugin["inputIntegratedLufs"], (double) report["inputLoudness"]["integratedLufs"], 0.1);
    EXPECT_EQ (plugin["truePeakDbtpPerChannel"].size(), 2);

    const auto text = render ({ in.getFullPathName(), out.getFullPathName(), "--set", "kel=on" });
    EXPECT_TRUE (text.output.contains ("Plug-in meters (output): " + juce::String ((double) plugin["integratedLufs"], 1) + " LUFS integrated"))
        << text.output;
    EXPECT_GT ((int) report["latencySamples"], 0);
    EXPECT_EQ (report["analysis"]["listenState"].toString(), "remastered");
    EXPECT_LE ((double) report["glueDeepestReductionDb"], 0.0);
    EXPECT_EQ (report["channels"], juce::var (2));
}

TEST_F (RenderTool, TheDemoShowsWhatKelAiDoesAndSaysWhy)
{
    // The demo's breakdown exposes its hiss between two choruses: the analysis measures it and
    // de-hiss and revive engage, and the report says so in words.
    const auto out = dir.getChildFile ("demo.wav");
    const auto text = render ({ "--demo", out.getFullPathName() });
    ASSERT_EQ (text.exitCode, 0);
    for (auto* expected : { "Kel AI listened to the whole song first", "Kel AI: REMASTERED", "  - Hiss: ",
                            "so de-hiss works at", "so revive gives back punch at", "  - Trim +", "Streaming target's -14.0 LUFS" })
        EXPECT_TRUE (text.output.contains (expected)) << expected << "\n" << text.output;

    double rate = 0.0;
    const auto audio = readAudio (out, &rate);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (audio.getNumSamples(), 45 * 48000);
    EXPECT_LE (audio.getMagnitude (0, audio.getNumSamples()), juce::Decibels::decibelsToGain (-1.5f) + 1e-4f);

    const auto json = juce::JSON::parse (render ({ "--demo", out.getFullPathName(), "--report", "json" }).output);
    const auto analysis = json["analysis"];
    EXPECT_EQ (analysis["listening"].toString(), "whole file first");
    EXPECT_GT ((double) analysis["hissDb"], -60.0);
    EXPECT_GT ((double) analysis["autoDehiss"], 10.0);
    EXPECT_GT ((double) analysis["autoRevive"], 5.0);
    EXPECT_EQ (analysis["why"].size(), 4);
}

TEST_F (RenderTool, ListeningFirstMastersTheIntroWithTheResult)
{
    // A song whose loud part comes late: a single pass masters the first seconds with the
    // target's trim; listening first, they carry the automatic values. The reference is the
    // song twice in a row, also mastered after listening (its second half): the same music
    // heard, so the same result, in force there after settling from the loud ending.
    const double rate = 48000.0;
    const auto song = Songs::make ({ { 5.0, -24.0f, -66.0f }, { 4.0, -20.0f, -66.0f }, { 7.0, -10.0f, -66.0f } }, rate);
    const int n = song.getNumSamples();
    juce::AudioBuffer<float> twice (2, 2 * n);
    for (int c = 0; c < 2; ++c)
    {
        twice.copyFrom (c, 0, song, c, 0, n);
        twice.copyFrom (c, n, song, c, 0, n);
    }
    const auto in = dir.getChildFile ("late.wav"), inTwice = dir.getChildFile ("twice.wav");
    writeWav (in, song, rate);
    writeWav (inTwice, twice, rate);

    const auto master = [&] (const juce::File& from, const juce::StringArray& extra) {
        const auto out = dir.getChildFile ("out-" + from.getFileNameWithoutExtension() + juce::String (extra.size()) + ".wav");
        juce::StringArray args { from.getFullPathName(), out.getFullPathName(), "--float", "--set", "kel=on", "--set", "mode=Streaming" };
        args.addArray (extra);
        const auto run = render (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readAudio (out);
    };
    const auto listenedFirst = master (in, {});
    const auto singlePass = master (in, { "--single-pass" });
    const auto reference = master (inTwice, {});

    ASSERT_EQ (listenedFirst.getNumSamples(), n);
    ASSERT_EQ (singlePass.getNumSamples(), n);
    juce::AudioBuffer<float> secondHalf (2, n);
    for (int c = 0; c < 2; ++c)
        secondHalf.copyFrom (c, 0, reference, c, n, n);

    // The intro's level: as the reference's, and not as the single pass's.
    const auto introDb = [&] (const juce::AudioBuffer<float>& audio) {
        return juce::Decibels::gainToDecibels (audio.getRMSLevel (0, (int) (0.5 * rate), (int) (4.0 * rate)));
    };
    EXPECT_NEAR (introDb (listenedFirst), introDb (secondHalf), 0.2f);
    EXPECT_GT (std::abs (introDb (listenedFirst) - introDb (singlePass)), 2.0f);
    // Sample for sample after the reference's settling from the song's loud ending.
    EXPECT_LT (Signals::maxAbsDifference (listenedFirst, secondHalf, (int) rate, (int) rate, (int) (3 * rate)), 0.01f);
}

namespace
{
    // Music-like songs of different dynamics: a dense, steady one and a sparse one with a
    // quiet verse and loud hits.
    juce::AudioBuffer<float> denseSong (double rate)   { return Songs::make ({ { 8.0, -16.0f, -50.0f } }, rate, 31); }
    juce::AudioBuffer<float> dynamicSong (double rate)
    {
        auto song = Songs::make ({ { 3.0, -30.0f, -60.0f }, { 3.0, -18.0f, -60.0f }, { 2.0, -24.0f, -60.0f } }, rate, 32);
        for (int i = (int) (3.0 * rate); i < song.getNumSamples(); i += (int) (0.5 * rate))
            for (int k = 0; k < 400; ++k)
                for (int c = 0; c < 2; ++c)
                    song.setSample (c, i + k, song.getSample (c, i + k) + 0.5f * std::exp (-k / 80.0f) * (float) std::sin (k * 0.2));
        return song;
    }
}

TEST_F (RenderTool, KelAiAfterListeningLandsOnTheTargetsGoalOrSaysWhyNot)
{
    // A verse, a chorus 6 dB up and a quiet bridge, listened to first on three targets: the
    // written master, measured by libebur128, sits within 0.2 LU of the goal, or KEL AI says how
    // far under it the budget held it and sits there. Then the same in a single pass.
    const double rate = 48000.0;
    const auto song = Songs::band ({ { 4.0, -32.0f }, { 12.0, -24.0f }, { 12.0, -18.0f }, { 6.0, -30.0f }, { 12.0, -18.0f } },
                                   rate, 5, 0.5f);
    const auto in = dir.getChildFile ("band.wav");
    writeWav (in, song, rate);
    for (const char* mode : { "CD", "Vinyl", "Streaming" })
    {
        SCOPED_TRACE (mode);
        const auto out = dir.getChildFile ("out.wav");
        const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--float", "--report", "json",
                                   "--set", "kel=on", "--set", juce::String ("mode=") + mode });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto analysis = juce::JSON::parse (run.output)["analysis"];
        const double goal = juce::String (mode) == "CD" ? -10.5 : juce::String (mode) == "Vinyl" ? -13.0 : -14.0;
        const double promised = goal - (double) analysis["heldLu"];
        const double measured = Ebur128Reference::integratedLufs (readAudio (out), rate);
        EXPECT_NEAR (measured, promised, 0.2) << run.output;
        if (analysis.hasProperty ("measuredLufs"))   // measured whenever it aimed at the goal
            EXPECT_NEAR ((double) analysis["measuredLufs"], measured, 0.05);
        else
            EXPECT_TRUE (analysis.hasProperty ("held")) << run.output;
        EXPECT_EQ (analysis.hasProperty ("held"), (double) analysis["heldLu"] > 0.0);

        // Mastered while listening, the trim moved as KEL AI learnt the song: the report gives
        // the master as delivered, and says it was held only when it fell short of the goal.
        const auto single = render ({ in.getFullPathName(), out.getFullPathName(), "--float", "--report", "json", "--single-pass",
                                      "--set", "kel=on", "--set", juce::String ("mode=") + mode });
        ASSERT_EQ (single.exitCode, 0) << single.output;
        const auto heard = juce::JSON::parse (single.output)["analysis"];
        const double delivered = Ebur128Reference::integratedLufs (readAudio (out), rate);
        EXPECT_NEAR ((double) heard["forecastLufs"], delivered, 0.05) << single.output;
        if (heard.hasProperty ("held"))
            EXPECT_NEAR (goal - (double) heard["heldLu"], delivered, 0.05) << single.output;
        else
            EXPECT_NEAR (delivered, goal, 0.5) << single.output;
    }
}

TEST_F (RenderTool, TargetLoudnessIsReachedWithTheCeilingHeld)
{
    const double rate = 48000.0;
    struct Song { const char* name; juce::AudioBuffer<float> audio; };
    const Song songs[] = { { "dense", denseSong (rate) }, { "dynamic", dynamicSong (rate) } };
    for (const auto& song : songs)
    {
        const auto in = dir.getChildFile (juce::String (song.name) + ".wav");
        writeWav (in, song.audio, rate);
        for (double target : { -14.0, -16.0, -9.0 })
        {
            for (const char* truePeak : { "off", "on" })
            {
                SCOPED_TRACE (juce::String (song.name) + " to " + juce::String (target) + " LUFS, true peak " + truePeak);
                const auto out = dir.getChildFile ("out.wav");
                const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--float", "--report", "json",
                                           "--target-lufs", juce::String (target), "--set", "mode=Streaming",
                                           "--set", juce::String ("truepeak=") + truePeak });
                ASSERT_EQ (run.exitCode, 0) << run.output;
                const auto report = juce::JSON::parse (run.output);
                const auto written = readAudio (out);

                // Measured independently: the loudness asked for, the Streaming ceiling (-1.5 dB) held.
                EXPECT_NEAR (Ebur128Reference::integratedLufs (written, rate), target, 0.1);
                EXPECT_LE (written.getMagnitude (0, written.getNumSamples()), juce::Decibels::decibelsToGain (-1.5f) + 1e-6f);
                if (juce::String (truePeak) == "on")
                    EXPECT_LE (Ebur128Reference::truePeakDb (written, rate), -1.5 + 0.05);

                const auto passes = report["loudnessTarget"]["passes"];
                EXPECT_TRUE ((bool) report["loudnessTarget"]["reached"]);
                EXPECT_GE (passes.size(), 1);
                EXPECT_LE (passes.size(), 4);
                EXPECT_NEAR ((double) report["loudnessTarget"]["reachedLufs"], (double) report["outputLoudness"]["integratedLufs"], 0.01);
            }
        }
    }
}

TEST_F (RenderTool, AnUnreachableTargetIsReportedNotHidden)
{
    // -5 LUFS from a dynamic song takes far more than 6 dB of limiting on its loudest part.
    const double rate = 48000.0;
    const auto in = dir.getChildFile ("dynamic.wav"), out = dir.getChildFile ("loud.wav");
    writeWav (in, dynamicSong (rate), rate);
    const juce::StringArray args { in.getFullPathName(), out.getFullPathName(), "--report", "json", "--target-lufs", "-5" };
    const auto said = render (args, true);
    EXPECT_EQ (said.exitCode, 0) << said.output;
    EXPECT_TRUE (said.output.contains ("kelvane-render: Loudness target -5.0 LUFS NOT reached: it needs more than 6 dB of limiting"))
        << said.output;
    EXPECT_TRUE (out.existsAsFile());

    const auto run = render (args);
    EXPECT_EQ (run.exitCode, 0);
    const auto json = juce::JSON::parse (run.output);
    const auto target = json["loudnessTarget"];
    EXPECT_FALSE ((bool) target["reached"]);
    EXPECT_TRUE ((bool) target["heldByLimiting"]);
    EXPECT_LE ((double) target["loudestSectionLimitingDb"], 6.05);
    EXPECT_LT ((double) target["reachedLufs"], -5.1);
    EXPECT_NEAR (Ebur128Reference::integratedLufs (readAudio (out), rate), (double) target["reachedLufs"], 0.02);

    // Bad targets are refused, and so is a target with nothing to hold the ceiling.
    for (const char* bad : { "-31", "-4", "loud", "", "-10-5", "--14", "-1.2.3" })
        EXPECT_EQ (render ({ in.getFullPathName(), out.getFullPathName(), "--target-lufs", bad }).exitCode, 2) << bad;
    const auto unlimited = render ({ in.getFullPathName(), out.getFullPathName(), "--target-lufs", "-14", "--set", "limiter=off" }, true);
    EXPECT_EQ (unlimited.exitCode, 2);
    EXPECT_TRUE (unlimited.output.contains ("--target-lufs needs the limiter")) << unlimited.output;
}

TEST_F (RenderTool, AlbumModeMovesEverySongByTheSameAmount)
{
    // Three songs 3 and 6 dB apart, and a file that is not audio.
    const double rate = 48000.0;
    juce::StringArray args { "--album", dir.getChildFile ("album").getFullPathName() };
    std::vector<juce::AudioBuffer<float>> inputs;
    for (int i = 0; i < 3; ++i)
    {
        auto song = denseSong (rate);
        song.applyGain (juce::Decibels::decibelsToGain (-6.0f - 3.0f * (float) i));
        const auto file = dir.getChildFile ("song" + juce::String (i) + ".wav");
        writeWav (file, song, rate);
        inputs.push_back (song);
        args.add (file.getFullPathName());
    }
    const auto bad = dir.getChildFile ("notes.wav");
    bad.replaceWithText ("not audio");
    args.add (bad.getFullPathName());
    args.addArray ({ "--target-lufs", "-16", "--float", "--report", "json" });

    const auto said = render (args, true);
    EXPECT_EQ (said.exitCode, 2) << said.output;   // one file skipped
    EXPECT_TRUE (said.output.contains ("skipped notes.wav")) << said.output;
    const auto run = render (args);

    std::vector<juce::AudioBuffer<float>> outputs;
    for (int i = 0; i < 3; ++i)
    {
        const auto file = dir.getChildFile ("album/song" + juce::String (i) + ".wav");
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        outputs.push_back (readAudio (file));
    }
    EXPECT_NEAR (Ebur128Reference::jointIntegratedLufs (outputs, rate), -16.0, 0.1);
    for (int i = 1; i < 3; ++i)
        EXPECT_NEAR (Ebur128Reference::integratedLufs (outputs[(size_t) i], rate) - Ebur128Reference::integratedLufs (outputs[0], rate),
                     Ebur128Reference::integratedLufs (inputs[(size_t) i], rate) - Ebur128Reference::integratedLufs (inputs[0], rate), 0.1) << i;

    const auto json = juce::JSON::parse (run.output);
    EXPECT_EQ (json["files"].size(), 3);
    EXPECT_EQ (json["skipped"].size(), 1);
    EXPECT_TRUE ((bool) json["album"]["reached"]);
}

TEST_F (RenderTool, EveryPassOfASinglePassTargetStartsAfresh)
{
    // KEL AI on, single pass, a loud part late: every pass masters the intro with the knobs and
    // the target's trim, as one single pass does, so the kept master's intro is a plain single
    // pass's moved by the kept correction, whatever the earlier passes heard.
    const double rate = 48000.0;
    const auto song = Songs::make ({ { 5.0, -26.0f, -66.0f }, { 5.0, -12.0f, -66.0f } }, rate);
    const auto in = dir.getChildFile ("late.wav"), plain = dir.getChildFile ("plain.wav"), aimed = dir.getChildFile ("aimed.wav");
    writeWav (in, song, rate);
    const juce::StringArray common { "--float", "--single-pass", "--set", "kel=on", "--set", "mode=Streaming" };

    juce::StringArray plainArgs { in.getFullPathName(), plain.getFullPathName() };
    plainArgs.addArray (common);
    ASSERT_EQ (render (plainArgs).exitCode, 0);
    juce::StringArray aimedArgs { in.getFullPathName(), aimed.getFullPathName(), "--report", "json", "--target-lufs", "-18" };
    aimedArgs.addArray (common);
    const auto run = render (aimedArgs);
    ASSERT_EQ (run.exitCode, 0);
    const auto target = juce::JSON::parse (run.output)["loudnessTarget"];
    ASSERT_GE (target["passes"].size(), 2);   // the first pass alone does not land on -18

    const auto introDb = [&] (const juce::File& f) {
        return juce::Decibels::gainToDecibels (readAudio (f).getRMSLevel (0, (int) (0.5 * rate), (int) (2.0 * rate)));
    };
    EXPECT_NEAR (introDb (aimed) - introDb (plain), (double) target["correctionDb"], 0.05);
    EXPECT_EQ (juce::JSON::parse (run.output)["analysis"]["listening"].toString(), "single pass");
}

TEST_F (RenderTool, CompareFileIsTheOriginalAlignedAndMatchedToTheMaster)
{
    const double rate = 48000.0;
    const auto music = Songs::make ({ { 12.0, -24.0f, -60.0f } }, rate);
    const auto in = dir.getChildFile ("mix.wav"), out = dir.getChildFile ("master.wav"), original = dir.getChildFile ("original.wav");
    writeWav (in, music, rate, 32);

    const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--set", "mode=Club", "--float",
                               "--compare-file", original.getFullPathName(), "--report", "json" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = juce::JSON::parse (run.output);
    EXPECT_EQ (report["comparison"]["file"].toString(), original.getFullPathName());
    const double matchDb = report["comparison"]["lastMatchDb"];
    EXPECT_GT (matchDb, 3.0);   // the master is louder than the mix

    const auto master = readAudio (out), matched = readAudio (original);
    ASSERT_EQ (matched.getNumSamples(), music.getNumSamples());
    ASSERT_EQ (matched.getNumChannels(), 2);

    // Aligned with the input (no latency) and scaled by the settled match.
    const float gain = (float) juce::Decibels::decibelsToGain (matchDb);
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = (int) (8.0 * rate); i < music.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (matched.getSample (c, i) - gain * music.getSample (c, i)));
    EXPECT_LT (worst, 2e-3f * gain);

    // At the master's loudness over the settled part.
    juce::AudioBuffer<float> masterEnd (2, (int) (4.0 * rate)), matchedEnd (2, (int) (4.0 * rate));
    for (int c = 0; c < 2; ++c)
    {
        masterEnd.copyFrom (c, 0, master, c, (int) (8.0 * rate), masterEnd.getNumSamples());
        matchedEnd.copyFrom (c, 0, matched, c, (int) (8.0 * rate), matchedEnd.getNumSamples());
    }
    EXPECT_NEAR (Ebur128Reference::integratedLufs (matchedEnd, rate), Ebur128Reference::integratedLufs (masterEnd, rate), 0.5);

    // It must be a file of its own, of a kind the renderer writes, and only for one song.
    struct Refused { juce::StringArray args; const char* says; };
    const Refused refused[] {
        { { in.getFullPathName(), out.getFullPathName(), "--compare-file", out.getFullPathName() }, "file of its own" },
        { { in.getFullPathName(), out.getFullPathName(), "--compare-file", in.getFullPathName() }, "file of its own" },
        { { in.getFullPathName(), out.getFullPathName(), "--compare-file", dir.getChildFile ("x.txt").getFullPathName() }, "must end in" },
        { { "--album", dir.getFullPathName(), in.getFullPathName(), "--compare-file", original.getFullPathName() }, "not an album" },
    };
    for (const auto& r : refused)
    {
        const auto refusedRun = render (r.args, true);
        EXPECT_EQ (refusedRun.exitCode, 2) << r.says;
        EXPECT_TRUE (refusedRun.output.contains (r.says)) << refusedRun.output;
    }
}

TEST_F (RenderTool, DeliversAtTheAskedRateAndWordLengthWithTagsAndACodecCheck)
{
    // A tagged 96 kHz master-to-be, delivered to 44.1 kHz / 16-bit with shaped dither.
    const auto in = dir.getChildFile ("song96.wav"), out = dir.getChildFile ("song-cd.flac");
    {
        SF_INFO info {};
        info.samplerate = 96000;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open (in.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        ASSERT_NE (f, nullptr);
        sf_set_string (f, SF_STR_TITLE, "Night Drive");
        sf_set_string (f, SF_STR_ARTIST, "The Quorvels");
        const auto song = Songs::make ({ { 6.0, -16.0f, -60.0f } }, 96000.0);
        std::vector<float> frames ((size_t) song.getNumSamples() * 2);
        for (int i = 0; i < song.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                frames[(size_t) (2 * i + c)] = song.getSample (c, i);
        sf_writef_float (f, frames.data(), song.getNumSamples());
        sf_close (f);
    }

    const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--rate", "44100", "--bits", "16", "--dither", "shaped",
                               "--codec-check", "--report", "json", "--set", "mode=Streaming" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = juce::JSON::parse (run.output);
    EXPECT_EQ ((double) report["inputSampleRate"], 96000.0);
    EXPECT_EQ ((double) report["sampleRate"], 44100.0);
    EXPECT_TRUE (report["delivery"].toString().contains ("16-bit")) << report["delivery"].toString();
    EXPECT_TRUE (report["delivery"].toString().contains ("noise-shaped")) << report["delivery"].toString();
    ASSERT_EQ (report["codecCheck"].size(), 2);
    EXPECT_TRUE (report["codecCheck"][0]["codec"].toString().startsWith ("MP3"));
    EXPECT_TRUE (std::isfinite ((double) report["codecCheck"][1]["truePeakDbtp"]));

    SF_INFO info {};
    SNDFILE* f = sf_open (out.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (info.samplerate, 44100);
    EXPECT_EQ (info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    EXPECT_EQ (info.frames, 6 * 44100);
    EXPECT_STREQ (sf_get_string (f, SF_STR_TITLE), "Night Drive");
    EXPECT_STREQ (sf_get_string (f, SF_STR_ARTIST), "The Quorvels");
    sf_close (f);

    // A lossy preview says it is one; a preview at a rate its codec lacks is refused with the way out.
    const auto preview = render ({ in.getFullPathName(), dir.getChildFile ("song.mp3").getFullPathName(), "--rate", "48000" });
    EXPECT_EQ (preview.exitCode, 0);
    EXPECT_TRUE (preview.output.contains ("lossy preview")) << preview.output;
    EXPECT_GT (dir.getChildFile ("song.mp3").getSize(), 1000);
    const auto opus = render ({ in.getFullPathName(), dir.getChildFile ("song.opus").getFullPathName(), "--rate", "44100" }, true);
    EXPECT_EQ (opus.exitCode, 2);
    EXPECT_TRUE (opus.output.contains ("--rate 48000")) << opus.output;

    for (const auto& bad : { juce::StringArray { "--bits", "20" }, juce::StringArray { "--dither", "noise" }, juce::StringArray { "--rate", "1000" } })
    {
        juce::StringArray args { in.getFullPathName(), dir.getChildFile ("x.wav").getFullPathName() };
        args.addArray (bad);
        const auto refused = render (args, true);
        EXPECT_EQ (refused.exitCode, 2) << bad.joinIntoString (" ");
        EXPECT_TRUE (refused.output.contains (bad[0])) << refused.output;
    }
}
