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

    // Samples in the whole song: each section's own length, as the generators lay them out.
    inline int lengthOf (const std::vector<Section>& sections, double rate)
    {
        int total = 0;
        for (const auto& s : sections)
            total += (int) (s.seconds * rate);
        return total;
    }

    inline juce::AudioBuffer<float> make (const std::vector<Section>& sections, double rate, unsigned seed = 3)
    {
        juce::AudioBuffer<float> song (2, lengthOf (sections, rate));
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

    // Music-like sections: a beat of kick, snare and hats over bass and a chord, each section
    // scaled to its RMS (in dBFS). Its crest factor (about 12 to 15 dB) is a mix's, not a
    // steady chord's, so the limiter has something to do when the song is pushed.
    // punch > 1 makes the drums louder against the rest (a more dynamic mix).
    inline juce::AudioBuffer<float> band (const std::vector<Section>& sections, double rate, unsigned seed = 5, float punch = 1.0f)
    {
        juce::AudioBuffer<float> song (2, lengthOf (sections, rate));
        std::mt19937 rng (seed);
        std::normal_distribution<float> white (0.0f, 1.0f);
        float hatState[2] = {};
        int i = 0;
        for (const auto& s : sections)
        {
            const int length = (int) (s.seconds * rate);
            const int first = i;
            for (int n = 0; n < length; ++n, ++i)
            {
                const double t = i / rate;
                const double beat = std::fmod (t, 0.5), bar = std::fmod (t, 1.0);
                const double kick = std::exp (-beat * 18.0) * std::sin (2 * M_PI * (50.0 + 80.0 * std::exp (-beat * 30.0)) * beat);
                const double bass = 0.35 * std::sin (2 * M_PI * 55.0 * t);
                const double chord = 0.12 * (std::sin (2 * M_PI * 220.0 * t) + std::sin (2 * M_PI * 277.2 * t) + std::sin (2 * M_PI * 329.6 * t));
                const double snareEnvelope = bar >= 0.5 ? std::exp (-(bar - 0.5) * 25.0) : 0.0;
                const double hatEnvelope = std::exp (-std::fmod (t, 0.125) * 60.0);
                for (int c = 0; c < 2; ++c)
                {
                    const float noise = white (rng);
                    hatState[c] = noise - 0.9f * hatState[c];   // bright
                    const double x = punch * (0.9 * kick + 0.5 * snareEnvelope * noise) + 0.08 * hatEnvelope * hatState[c]
                                     + bass + chord * (c == 0 ? 1.0 : 0.9);
                    song.setSample (c, i, (float) x);
                }
            }

            double energy = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int n = first; n < i; ++n)
                    energy += (double) song.getSample (c, n) * song.getSample (c, n);
            const double rms = std::sqrt (energy / (2.0 * std::max (1, length)));
            const float gain = s.rmsDb > -100.0f && rms > 0.0 ? (float) (juce::Decibels::decibelsToGain (s.rmsDb) / rms) : 0.0f;
            for (int c = 0; c < 2; ++c)
                song.applyGain (c, first, length, gain);
        }
        return song;
    }
}
