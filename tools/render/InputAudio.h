#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Opens an audio file for mastering and checks what its header promises before anything is
// read: one or two channels, a usable sample rate, and no more samples than the file can hold
// (a hostile header must not make the renderer run for days over audio that is not there).
struct InputAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String error;   // for the user, when reader is null

    // WAV, AIFF or FLAC from a file or from a stream of the given size in bytes.
    static InputAudio open (juce::AudioFormatManager& formats, const juce::File& file);
    static InputAudio open (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                            const juce::String& name, juce::int64 sizeInBytes);
};
