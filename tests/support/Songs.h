#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
#include <vector>

// Synthetic songs for the listening analysis: sections of a steady chord at a given RMS,
// optionally with white hiss under them.
namespace Songs
{
    struct Section
    {
        double seconds;
        float rmsDb;            // of the chord; below -100 means no chord
        float hissDb = -200.0f; // RMS of white hiss added on both channels
    };

    inline juce::AudioBuffer<float> make (const std::vector<Section>& sections, double rate, unsigned seed = 3)
    {
        int total = 0;
        for (const auto& s : sections)
            total += (int) (s.seconds * rate);

        juce::AudioBuffer<float> song (2, total);
        std::mt19937 rng (seed);
        std::normal_distribution<float> white (0.0f, 1.0f);
        int i = 0;
        for (const auto& s : sections)
        {
            // Three equal partials: RMS = amplitude × sqrt(3 / 2).
            const float amplitude = s.rmsDb > -100.0f ? juce::Decibels::decibelsToGain (s.rmsDb) / std::sqrt (1.5f) : 0.0f;
            const float hiss = juce::Decibels::decibelsToGain (s.hissDb, -200.0f);
            for (int n = 0; n < (int) (s.seconds * rate); ++n, ++i)
            {
                const double t = i / rate;
                const float chord = amplitude * (float) (std::sin (2 * M_PI * 220.0 * t) + std::sin (2 * M_PI * 330.0 * t)
                                                         + std::sin (2 * M_PI * 550.0 * t));
                song.setSample (0, i, chord + hiss * white (rng));
                song.setSample (1, i, chord + hiss * white (rng));
            }
        }
        return song;
    }
}
