#include "../support/ProcessorHarness.h"
#include "plugin/ParameterIds.h"
#include "render/DemoProgramme.h"

#include <gtest/gtest.h>

// The output bits of the demo song in every mode, with KEL AI off and on, against checksums
// taken from the build they are checked against. A refactoring or optimisation that is meant
// to leave the sound alone must leave these alone; one that means to change it updates them
// and says why.
namespace
{
    std::uint64_t fnv1a (const juce::AudioBuffer<float>& audio)
    {
        std::uint64_t h = 14695981039346656037ull;
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            const auto* bytes = reinterpret_cast<const unsigned char*> (audio.getReadPointer (c));
            for (size_t i = 0; i < sizeof (float) * (size_t) audio.getNumSamples(); ++i)
                h = (h ^ bytes[i]) * 1099511628211ull;
        }
        return h;
    }

    juce::StringArray expectedChecksums()
    {
        juce::StringArray lines;
        lines.addLines (juce::File (KELVANE_TEST_FIXTURES).getChildFile ("demo-checksums.txt").loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }
}

TEST (NullTest, DemoSongOutputBitsInEveryModeWithKelAiOffAndOn)
{
    constexpr double rate = 48000.0;
    auto song = makeDemoProgramme (rate);
    song.setSize (2, (int) (14.0 * rate), true);   // intro, verse and the start of the chorus

    juce::StringArray got;
    for (int mode = 0; mode < numTargetModes; ++mode)
        for (bool kel : { false, true })
        {
            ProcessorHarness h (rate, 512);
            h.set (ParamId::mode, (float) mode);
            h.set (ParamId::kel, kel ? 1.0f : 0.0f);
            h.processor.prepareToPlay (rate, 512);
            got.add (juce::String (targetModeTable[(size_t) mode].name) + (kel ? " kel" : " plain") + " "
                     + juce::String::toHexString ((juce::int64) fnv1a (h.processed (song))));
        }

    const auto expected = expectedChecksums();
    EXPECT_EQ (got.joinIntoString ("\n"), expected.joinIntoString ("\n"))
        << "new checksums:\n" << got.joinIntoString ("\n");
}
