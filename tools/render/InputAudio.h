#pragma once

#include "SoundFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

struct WaveChunks;

// An audio file to master, read whole through libsndfile (WAV, RF64, BW64, W64, AIFF, FLAC, Ogg
// Vorbis, Opus, MP3: whatever it reads) into memory, so every pass over it (the check, KEL AI's
// listening, each render) reads it once. What the header promises is checked before anything is
// read: one or two channels, a usable sample rate, and no more samples than the file can hold (a
// hostile header must not make the renderer run for days over audio that is not there); and a
// file that ends before its header says it does is refused as damaged.
struct InputAudio
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    juce::String formatName;   // "WAV", "FLAC", "MPEG Layer 3", ...
    SoundFileTags tags;
    juce::String error;        // for the user, when the file cannot be mastered

    bool ok() const { return error.isEmpty(); }

    static InputAudio load (const juce::File& file);
    // The same from bytes in memory (the fuzz target), named for messages.
    static InputAudio load (const void* data, size_t size, const juce::String& name);

private:
    static InputAudio readSpliced (const WaveChunks& chunks, juce::InputStream& in, const juce::String& name);
    static InputAudio read (SNDFILE* file, const SF_INFO& info, juce::int64 sizeInBytes, const juce::String& name);
};
