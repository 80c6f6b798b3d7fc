#pragma once

#include "dsp/StereoView.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A buffer's first one or two channels, from start on, as the stages take them.
inline StereoView viewOf (juce::AudioBuffer<float>& buffer, int start = 0, int length = -1)
{
    const int n = length >= 0 ? length : buffer.getNumSamples() - start;
    return { buffer.getWritePointer (0, start),
             buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, start) : nullptr, n };
}
