// Every sample rate a host may run, 8 kHz to 384 kHz, in every target, through the processor.
#include "../support/Ebur128Reference.h"
#include "../support/ProcessorHarness.h"
#include "plugin/ParameterIds.h"
#include "mastering/TargetMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
    const double rates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0,
                             176400.0, 192000.0, 352800.0, 384000.0 };

    // The same music at any rate: a bass line, a chord and a bright partial under 3.5 kHz (so
    // even 8 kHz holds it), with a beat; optionally white noise, which fills the whole band.
    juce::AudioBuffer<float> music (double rate, double seconds, float noise)
    {
        const int length = (int) (rate * seconds);
        juce::AudioBuffer<float> audio (2, length);
        std::mt19937 rng (5);
        std::normal_distribution<float> white (0.0f, 1.0f);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const double beat = 0.6 + 0.4 * std::exp (-12.0 * std::fmod (t, 0.5));
            const double bass = 0.3 * std::sin (2 * M_PI * 55 * t);
            const double chord = 0.12 * (std::sin (2 * M_PI * 220 * t) + std::sin (2 * M_PI * 277.2 * t) + std::sin (2 * M_PI * 329.6 * t));
            const double bright = 0.04 * std::sin (2 * M_PI * 3300 * t);
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, (float) (beat * (bass + chord + (c == 0 ? bright : -bright))) + noise * white (rng));
        }
        return audio;
    }

    float peakOf (const juce::AudioBuffer<float>& audio)
    {
        float peak = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const float v = audio.getSample (c, i);
                if (! std::isfinite (v))
                    return INFINITY;
                peak = std::max (peak, std::abs (v));
            }
        return peak;
    }

    struct Extreme { const char* name; float warmthAndBias; bool kel; };
}

TEST (SampleRateRange, EveryRateAndTargetStaysBoundedAtExtremeSettings)
{
    // Input +12 dB, drive 10, de-hiss and revive 100, limiter off (so nothing hides a runaway).
    const Extreme extremes[] = { { "warmth and bias 0, KEL AI on", 0.0f, true }, { "warmth and bias 0, KEL AI off", 0.0f, false },
                                 { "warmth and bias 100, KEL AI on", 100.0f, true }, { "warmth and bias 100, KEL AI off", 100.0f, false } };
    for (double rate : rates)
    {
        const auto input = music (rate, 1.0, 0.05f);
        for (int mode = 0; mode < numTargetModes; ++mode)
        {
            for (const auto& extreme : extremes)
            {
                ProcessorHarness h (rate, 512);
                h.set (ParamId::input, 12.0f);
                h.set (ParamId::drive, 10.0f);
                h.set (ParamId::warmth, extreme.warmthAndBias);
                h.set (ParamId::bias, extreme.warmthAndBias);
                h.set (ParamId::dehiss, 100.0f);
                h.set (ParamId::revive, 100.0f);
                h.set (ParamId::kel, extreme.kel ? 1.0f : 0.0f);
                h.set (ParamId::kelauto, 0.0f);
                h.set (ParamId::limiter, 0.0f);
                h.set (ParamId::mode, (float) mode);
                const auto out = h.processed (input);

                // The tube saturates near full scale; trims and revive add at most +18 dB.
                const float peak = peakOf (out);
                EXPECT_LT (peak, 8.0f) << targetModeTable[(size_t) mode].name << " at " << rate << " Hz, " << extreme.name;
                EXPECT_GT (peak, 0.1f) << targetModeTable[(size_t) mode].name << " at " << rate << " Hz, " << extreme.name;
            }
        }
    }
}

TEST (SampleRateRange, TheSameMusicIsAsLoudAtEveryRate)
{
    // Default settings in every target, and KEL AI on in one: integrated loudness within 1 LU
    // of the 48 kHz master's.
    struct Setting { int mode; bool kel; };
    std::vector<Setting> settings;
    for (int mode = 0; mode < numTargetModes; ++mode)
        settings.push_back ({ mode, false });
    settings.push_back ({ 5, true });

    for (const auto& setting : settings)
    {
        const auto master = [&] (double rate) {
            ProcessorHarness h (rate, 512);
            h.set (ParamId::mode, (float) setting.mode);
            h.set (ParamId::kel, setting.kel ? 1.0f : 0.0f);
            const auto out = h.processed (music (rate, 4.0, 0.0f));
            return Ebur128Reference::integratedLufs (out, rate, h.latency());
        };
        const double at48k = master (48000.0);
        for (double rate : rates)
            EXPECT_NEAR (master (rate), at48k, 1.0) << targetModeTable[(size_t) setting.mode].name
                                                    << (setting.kel ? ", KEL AI on" : "") << " at " << rate << " Hz";
    }
}
