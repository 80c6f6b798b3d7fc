#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A deterministic 30-second stereo song for the built-in demo: a hissy quiet intro, a verse,
// a chorus 6 dB louder and an outro, with kick, bass, chords and hats.
juce::AudioBuffer<float> makeDemoProgramme (double sampleRate);
