#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A deterministic 45-second stereo song for the built-in demo, recorded with a little tape hiss
// (-64 dBFS throughout): a quiet intro (0-4 s), a verse (4-13 s), a chorus 6 dB louder
// (13-25 s), a quiet breakdown where the hiss shows (25-32 s), the final chorus (32-40 s) and
// an outro, with kick, bass, chords and hats. The hiss is heard after a loud section and
// before another, which is how the listening analysis measures it.
inline constexpr double demoProgrammeSeconds = 45.0;
juce::AudioBuffer<float> makeDemoProgramme (double sampleRate);
