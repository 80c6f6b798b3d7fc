#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// What the streaming services' lossy encoders do to a master's peaks and loudness: the master
// encoded in memory as they send it (MP3 at 320 kb/s, Opus at 160 kb/s), decoded again, and
// measured with libebur128. Encoding rounds off the highest and lowest frequencies and so
// moves peaks: a master that holds its ceiling can go over after the encoder.
struct CodecResult
{
    juce::String codec;             // "MP3 320 kb/s", "Opus 160 kb/s"
    double integratedLufs = 0.0;
    double truePeakDbtp = 0.0;
    double kilobitsPerSecond = 0.0; // of the encode, as written
};

// Empty with `error` set when an encoder is missing or fails.
std::vector<CodecResult> checkCodecs (const juce::AudioBuffer<float>& master, double sampleRate, juce::String& error);

// One line per codec for the report: figures, whether it goes over the ceiling or -1 dBTP,
// and what to do about it.
juce::StringArray describeCodecResults (const std::vector<CodecResult>& results, double ceilingDbtp, const juce::String& targetName);
