#include "InputAudio.h"

namespace
{
    // FLAC's densest frames hold 65535 samples per channel in about a dozen bytes; no real
    // FLAC file packs more than this many samples per byte.
    constexpr juce::int64 mostFlacSamplesPerByte = 8192;

    InputAudio refuse (const juce::String& message) { return { nullptr, message }; }

    juce::int64 mostSamplesIn (const juce::AudioFormatReader& reader, juce::int64 sizeInBytes)
    {
        if (reader.getFormatName().containsIgnoreCase ("FLAC"))
            return sizeInBytes * mostFlacSamplesPerByte;
        const auto bytesPerFrame = (juce::int64) reader.numChannels * juce::jmax (1, (int) reader.bitsPerSample / 8);
        return sizeInBytes / bytesPerFrame;
    }
}

InputAudio InputAudio::open (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! file.existsAsFile())
        return refuse ("cannot find the input file " + file.getFullPathName());
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return refuse ("cannot open " + file.getFullPathName());
    const auto size = stream->getTotalLength();
    return open (formats, std::move (stream), file.getFullPathName(), size);
}

InputAudio InputAudio::open (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                             const juce::String& name, juce::int64 sizeInBytes)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        return refuse ("cannot read " + name + " as WAV, AIFF or FLAC audio");

    const auto fileName = juce::File::createFileWithoutCheckingPath (name).getFileName();
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return refuse (fileName + " has " + juce::String (reader->numChannels) + " channels; Kelvane masters mono or stereo");
    // A sample size outside 8 to 64 bits is damage (found by fuzzing: an AIFF header's negative
    // size read as a huge one, and JUCE's reader then crawled through the file for minutes).
    if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0) || reader->lengthInSamples <= 0
        || reader->bitsPerSample < 8 || reader->bitsPerSample > 64)
        return refuse (fileName + " has no usable audio (damaged header?)");
    if (reader->lengthInSamples > mostSamplesIn (*reader, sizeInBytes))
        return refuse (fileName + "'s header promises " + juce::String (reader->lengthInSamples)
                       + " samples, more than the file can hold (damaged or cut short?)");
    return { std::move (reader), {} };
}
