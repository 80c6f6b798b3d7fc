// kelvane-render --reference: a degraded copy mastered toward its original comes back to the
// original's loudness and balance, and references that cannot be used are refused with the
// reason, nothing written.
#include "../support/Ebur128Reference.h"
#include "../support/MatchFixtures.h"
#include "../support/TempFolder.h"
#include "../support/ToolRun.h"
#include "../support/WavFiles.h"

#include <gtest/gtest.h>

namespace
{
    class ReferenceRender : public ::testing::Test
    {
    protected:
        void SetUp() override { dir = makeTempFolder ("kelvane-reference"); }
        void TearDown() override { dir.deleteRecursively(); }

        // The report on standard output; with the messages (standard error) too when asked.
        ToolRun render (const juce::StringArray& args, bool messages = false) { return runTool (KELVANE_RENDER_TOOL, args, messages); }
        juce::File dir;
    };
}

TEST_F (ReferenceRender, ADegradedCopyComesBackToTheOriginalsLoudnessAndBalance)
{
    using namespace MatchFixtures;
    const auto original = MatchFixtures::original();
    const auto reference = fingerprintOf (original);
    const auto ref = dir.getChildFile ("original.wav"), mix = dir.getChildFile ("mix.wav"), out = dir.getChildFile ("out.wav");
    writeWav (ref, original, rate);
    writeWav (mix, degraded (original), rate);

    const auto run = render ({ mix.getFullPathName(), out.getFullPathName(), "--float", "--report", "json", "--set", "kel=on",
                               "--reference", ref.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = juce::JSON::parse (run.output);
    EXPECT_EQ (report["analysis"]["reference"]["name"].toString(), "original.wav") << run.output;
    EXPECT_NEAR ((double) report["analysis"]["reference"]["integratedLufs"], reference.integratedLufs, 0.01);

    const auto master = readAudio (out);
    EXPECT_NEAR (Ebur128Reference::integratedLufs (master, rate), reference.integratedLufs, 0.2) << run.output;
    // Balance, its level aside, within half a dB RMS over 63 Hz to 16 kHz (the copy was 2 dB off).
    const auto heard = fingerprintOf (master);
    const int from = ThirdOctaveBands::bandOf (63.0), to = ThirdOctaveBands::bandOf (16000.0);
    double mean = 0.0, squares = 0.0;
    for (int b = from; b <= to; ++b)
        mean += (heard.midDb[(size_t) b] - reference.midDb[(size_t) b]) / (to - from + 1);
    for (int b = from; b <= to; ++b)
    {
        const double off = heard.midDb[(size_t) b] - reference.midDb[(size_t) b] - mean;
        squares += off * off / (to - from + 1);
        EXPECT_LT (std::abs (off), 1.0) << ThirdOctaveBands::centreHz (b) << " Hz";   // every band within a dB
    }
    EXPECT_LT (std::sqrt (squares), 0.5);

    // Width (side against mid over the same bands) back within 10 % of the original's; the
    // copy had 70 %.
    const auto sideOverMid = [&] (const ReferenceFingerprint& f) {
        double mid = 0.0, side = 0.0;
        for (int b = from; b <= to; ++b)
        {
            mid += std::pow (10.0, f.midDb[(size_t) b] / 10.0);
            side += std::pow (10.0, f.sideDb[(size_t) b] / 10.0);
        }
        return std::sqrt (side / mid);
    };
    EXPECT_NEAR (sideOverMid (heard) / sideOverMid (reference), 1.0, 0.1);

    // The report says what the match did: the curve per octave band, and the mix and master
    // measured against the reference as above.
    const auto match = report["analysis"]["reference"]["match"];
    ASSERT_TRUE (match.isObject()) << run.output;
    EXPECT_EQ (match["curve"].size(), 10);
    EXPECT_NEAR ((double) match["masterBalanceDb"], std::sqrt (squares), 0.05);
    EXPECT_GT ((double) match["mixBalanceDb"], 1.5);
    EXPECT_NEAR ((double) match["mixWidthPercent"], 70.0, 3.0);
    EXPECT_NEAR ((double) match["masterWidthPercent"], 100.0 * sideOverMid (heard) / sideOverMid (reference), 0.5);
    // The copy's low shelf (+3 dB at 100 Hz and under) is taken back out.
    EXPECT_LT ((double) match["curve"][1]["midDb"], -1.5) << juce::JSON::toString (match["curve"]);
}

TEST_F (ReferenceRender, AReferenceThatCannotBeUsedIsRefusedWithItsReason)
{
    using MatchFixtures::rate;
    const auto song = dir.getChildFile ("song.wav"), out = dir.getChildFile ("out.wav");
    writeWav (song, MatchFixtures::original(), rate);

    juce::AudioBuffer<float> shortOne (2, (int) (5 * rate)), silent (2, (int) (20 * rate)), mono (1, (int) (20 * rate));
    shortOne.clear();
    silent.clear();
    MatchFixtures::pink (shortOne.getWritePointer (0), shortOne.getNumSamples(), 3, 0.1f);
    MatchFixtures::pink (mono.getWritePointer (0), mono.getNumSamples(), 4, 0.1f);
    struct Case { const char* name; const juce::AudioBuffer<float>* audio; const char* says; };
    const Case cases[] = {
        { "missing.wav", nullptr, "cannot be used" },
        { "short.wav", &shortOne, "shorter than 10 seconds" },
        { "silent.wav", &silent, "silent" },
        { "mono.wav", &mono, "mono and the song stereo" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = dir.getChildFile (c.name);
        if (c.audio != nullptr)
            writeWav (reference, *c.audio, rate);
        const auto run = render ({ song.getFullPathName(), out.getFullPathName(), "--set", "kel=on", "--reference", reference.getFullPathName() }, true);
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        EXPECT_TRUE (run.output.contains (c.name)) << run.output;
        EXPECT_FALSE (out.exists());
    }
}
