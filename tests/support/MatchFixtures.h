#pragma once

// A stereo song of pink noise, its fingerprint and an equaliser run over it: the fixtures of the
// reference-match tests.
#include "mastering/MatchCurve.h"
#include "mastering/MatchStage.h"
#include "mastering/ReferenceAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace MatchFixtures
{
    constexpr double rate = 48000.0;

    // Pink noise (Paul Kellet's filter), a music-like balance.
    inline void pink (float* out, int n, int seed, float gain)
    {
        juce::Random random (seed);
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        for (int i = 0; i < n; ++i)
        {
            const double white = 2.0 * random.nextDouble() - 1.0;
            b0 = 0.99886 * b0 + white * 0.0555179; b1 = 0.99332 * b1 + white * 0.0750759;
            b2 = 0.96900 * b2 + white * 0.1538520; b3 = 0.86650 * b3 + white * 0.3104856;
            b4 = 0.55000 * b4 + white * 0.5329522; b5 = -0.7616 * b5 - white * 0.0168980;
            out[i] = gain * (float) (b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362);
            b6 = white * 0.115926;
        }
    }

    // 30 s of stereo: mid and a side 6 dB under it, independent.
    inline juce::AudioBuffer<float> original()
    {
        const int n = (int) (30 * rate);
        juce::AudioBuffer<float> song (2, n);
        std::vector<float> mid ((size_t) n), side ((size_t) n);
        pink (mid.data(), n, 1, 0.05f);
        pink (side.data(), n, 2, 0.025f);
        for (int i = 0; i < n; ++i)
        {
            song.setSample (0, i, mid[(size_t) i] + side[(size_t) i]);
            song.setSample (1, i, mid[(size_t) i] - side[(size_t) i]);
        }
        return song;
    }

    inline ReferenceFingerprint fingerprintOf (const juce::AudioBuffer<float>& audio)
    {
        return *ReferenceAnalysis::analyse (audio.getArrayOfReadPointers(), 2, audio.getNumSamples(), rate, "x").fingerprint;
    }

    inline void equalise (juce::AudioBuffer<float>& audio, const MatchCurve::Bands& midCurve, const MatchCurve::Bands& sideCurve)
    {
        MatchStage stage;
        stage.prepare (rate);
        stage.setTarget (MatchEqDesign::fit (midCurve, rate), MatchEqDesign::fit (sideCurve, rate));
        stage.reset();
        stage.process (audio.getWritePointer (0), audio.getWritePointer (1), audio.getNumSamples());
    }

    // A copy of the song as a careless mix: +3 dB under 100 Hz, -1.5 dB an octave above 2 kHz,
    // the side at 70 %, 8 dB quieter.
    inline juce::AudioBuffer<float> degraded (const juce::AudioBuffer<float>& song)
    {
        auto mix = song;
        MatchCurve::Bands change {};
        for (int b = 0; b < ThirdOctaveBands::count; ++b)
        {
            const double hz = ThirdOctaveBands::centreHz (b);
            change[(size_t) b] = 3.0f / (1.0f + (float) std::pow (hz / 100.0, 2.0)) - 1.5f * (float) std::max (0.0, std::log2 (hz / 2000.0));
        }
        equalise (mix, change, change);
        for (int i = 0; i < mix.getNumSamples(); ++i)
        {
            const float l = mix.getSample (0, i), r = mix.getSample (1, i);
            const float m = 0.5f * (l + r), s = 0.35f * (l - r);
            mix.setSample (0, i, (m + s) * 0.398f);
            mix.setSample (1, i, (m - s) * 0.398f);
        }
        return mix;
    }
}
