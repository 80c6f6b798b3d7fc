// Audio files as kelvane-render opens and reads them (WAV, AIFF, FLAC): a file is either
// refused with a message or read to the end of what its header promises, in the renderer's
// blocks, without crashing, hanging or allocating without bound.
#include "FuzzCheck.h"
#include "render/InputAudio.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    auto stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
    auto input = InputAudio::open (formats, std::move (stream), "fuzz.wav", (juce::int64) size);
    if (input.reader == nullptr)
    {
        FUZZ_CHECK (input.error.isNotEmpty());
        return 0;
    }

    auto& reader = *input.reader;
    FUZZ_CHECK (reader.numChannels == 1 || reader.numChannels == 2);
    constexpr int block = 4096;
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, block);
    for (juce::int64 start = 0; start < reader.lengthInSamples; start += block)
        reader.read (&buffer, 0, (int) juce::jmin ((juce::int64) block, reader.lengthInSamples - start), start, true, true);
    return 0;
}
