#include "DemoProgramme.h"

#include <cmath>
#include <random>

juce::AudioBuffer<float> makeDemoProgramme (double rate)
{
    const int length = (int) (demoProgrammeSeconds * rate);
    juce::AudioBuffer<float> song (2, length);
    std::mt19937 rng (2026);
    std::normal_distribution<float> white (0.0f, 1.0f);

    // Section levels (linear): intro, verse, chorus (+6 dB), a breakdown 26 dB under the
    // chorus where the recording's hiss shows, the final chorus, outro.
    const auto sectionGain = [] (double t) {
        if (t < 4.0)  return 0.12;
        if (t < 13.0) return 0.5;
        if (t < 25.0) return 1.0;
        if (t < 32.0) return 0.05;
        if (t < 40.0) return 1.0;
        return 0.5 * std::max (0.0, (demoProgrammeSeconds - t) / 5.0);
    };
    const double chord[] = { 110.0, 138.6, 164.8, 220.0 };
    const float hiss = juce::Decibels::decibelsToGain (-64.0f);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const double g = sectionGain (t) * 0.25;
        const double beat = std::fmod (t, 0.5);
        const bool drums = (t >= 4.0 && t < 25.0) || (t >= 32.0 && t < 42.0);

        double kick = drums ? std::sin (2 * M_PI * (50.0 + 80.0 * std::exp (-beat * 30.0)) * beat) * std::exp (-beat * 9.0) : 0.0;
        double bass = 0.6 * std::sin (2 * M_PI * 55.0 * t) * (drums ? 0.6 + 0.4 * std::exp (-beat * 4.0) : 0.3);
        double pad = 0.0;
        for (double f : chord)
            pad += 0.25 * std::sin (2 * M_PI * f * t + f);
        const double hatEnvelope = drums ? std::exp (-std::fmod (t + 0.25, 0.5) * 60.0) : 0.0;
        const float hat = 0.3f * (float) hatEnvelope * white (rng);

        const float left = (float) (g * (1.2 * kick + bass + 0.8 * pad)) + (float) g * hat + hiss * white (rng);
        const float right = (float) (g * (1.2 * kick + bass + 0.7 * pad)) - (float) g * hat + hiss * white (rng);
        song.setSample (0, i, left);
        song.setSample (1, i, right);
    }
    return song;
}
