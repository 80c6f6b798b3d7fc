/*
 * Makes reproducible float buffers for tests, seeded uniform noise and a sine repeated on every
 * channel, and measures the largest sample difference between two buffers, each read from its own
 * offset.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

// Deterministic test signals.
namespace Signals
{
    inline juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, unsigned seed = 1)
    {
        juce::AudioBuffer<float> b (channels, samples);
        // A fixed seed gives the same values on every run; the channels are filled one after
        // another from one stream.
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                b.setSample (c, i, dist (rng));
        return b;
    }

    inline juce::AudioBuffer<float> sine (int channels, int samples, double hz, double rate, float amplitude)
    {
        juce::AudioBuffer<float> b (channels, samples);
        for (int i = 0; i < samples; ++i)
        {
            const auto v = amplitude * (float) std::sin (2.0 * M_PI * hz * i / rate);
            for (int c = 0; c < channels; ++c)
                b.setSample (c, i, v);
        }
        return b;
    }

    inline float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                                   int aOffset = 0, int bOffset = 0, int length = -1)
    {
        if (length < 0)
            length = juce::jmin (a.getNumSamples() - aOffset, b.getNumSamples() - bOffset);
        float worst = 0.0f;
        // Channels that only one buffer has are skipped.
        for (int c = 0; c < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++c)
            for (int i = 0; i < length; ++i)
                worst = juce::jmax (worst, std::abs (a.getSample (c, aOffset + i) - b.getSample (c, bOffset + i)));
        return worst;
    }
}
