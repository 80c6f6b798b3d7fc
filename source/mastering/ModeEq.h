#pragma once

#include "TargetMode.h"

#include <juce_dsp/juce_dsp.h>

// The target's tone curve: high-pass, low shelf at 100 Hz, peak, high shelf at 10 kHz, in
// series on every channel. Changing mode swaps coefficients and keeps the filter states.
class ModeEq
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void setMode (const TargetMode& mode) noexcept;
    void process (juce::dsp::AudioBlock<float> block) noexcept;

private:
    using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    double sampleRate = 44100.0;
    Filter highPass, lowShelf, peak, highShelf;
};
