#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Hiss reduction: a 6.5 kHz Linkwitz-Riley split with a downward expander on the top band,
// then a gentle 10 kHz shelf cut of up to 1 dB.
class DeHiss
{
public:
    void prepare (double sampleRate, int maximumBlockSize);

    // Redesigns the shelf when the amount (0…1) moved by more than 0.002.
    void updateShelfIfMoved (float amount) noexcept;

    struct Settings { float amount; bool automatic; float noiseFloor; };
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, const Settings& settings) noexcept;

private:
    float lastAmount = -1.0f;
};
