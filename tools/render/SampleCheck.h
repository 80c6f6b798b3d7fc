#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Samples that are not numbers (NaN or infinity) in a file's audio. The plug-in would master them as
// silence; a file that holds them is damaged, and the renderer refuses it instead. Finite
// samples beyond +60 dBFS are silenced too; the renderer says so and goes on.
struct NonFiniteSamples
{
    juce::int64 count = 0;
    juce::int64 firstSample = -1;
    int firstChannel = -1;

    juce::int64 hugeCount = 0;
    juce::int64 firstHugeSample = -1;
    int firstHugeChannel = -1;

    // For the user: how many, and where the first one is.
    juce::String describe (const juce::String& fileName, double sampleRate, int channels) const;
    juce::String describeHuge (const juce::String& fileName, double sampleRate, int channels) const;
};

NonFiniteSamples findNonFiniteSamples (const juce::AudioBuffer<float>& audio);
