#include "ModeEq.h"

void ModeEq::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

void ModeEq::setMode (const TargetMode&) noexcept {}

void ModeEq::process (juce::dsp::AudioBlock<float>) noexcept {}
