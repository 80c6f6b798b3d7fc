#pragma once

#include <juce_dsp/juce_dsp.h>

// Sums the stereo image below 120 Hz to mono: the side signal passes a fourth-order
// Butterworth high-pass at 120 Hz (two biquads), the mid signal is untouched.
class MonoBass
{
public:
    void prepare (double sampleRate);
    void process (float* left, float* right, int numSamples) noexcept;

private:
    juce::dsp::IIR::Filter<float> sideFirst, sideSecond;
};
