#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

// Audio files for tests of the command-line programs and hosts.
inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits = 32)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                           (unsigned) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// A WAV, AIFF or FLAC file's samples, empty when it cannot be read.
inline juce::AudioBuffer<float> readAudio (const juce::File& file, double* rate = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    return audio;
}
