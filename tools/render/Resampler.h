#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Sample-rate conversion of a whole programme with libsoxr's very-high-quality recipe
// (SOXR_VHQ: passband to 91 % of the lower Nyquist frequency, about 175 dB of stop-band
// rejection), linear phase. The result is exactly round(length × to / from) samples long and
// aligned with the input (the converter's own delay is removed).
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate, juce::String& error);
