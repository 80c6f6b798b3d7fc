#pragma once

#include <ebur128.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// libebur128 as an independent loudness and true-peak reference for the tests.
namespace Ebur128Reference
{
    using State = std::unique_ptr<ebur128_state, void (*) (ebur128_state*)>;

    // A meter in the given mode that has heard the audio from startSample on.
    inline State measured (const juce::AudioBuffer<float>& audio, double sampleRate, int mode, int startSample)
    {
        const int channels = audio.getNumChannels();
        State state (ebur128_init ((unsigned) channels, (unsigned long) sampleRate, mode),
                     [] (ebur128_state* s) { ebur128_destroy (&s); });

        std::vector<float> interleaved ((size_t) channels * 4096);
        for (int start = startSample; start < audio.getNumSamples(); start += 4096)
        {
            const int n = juce::jmin (4096, audio.getNumSamples() - start);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    interleaved[(size_t) (i * channels + c)] = audio.getSample (c, start + i);
            ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) n);
        }
        return state;
    }

    inline double integratedLufs (const juce::AudioBuffer<float>& audio, double sampleRate, int startSample = 0)
    {
        const auto state = measured (audio, sampleRate, EBUR128_MODE_I, startSample);
        double lufs = -HUGE_VAL;
        ebur128_loudness_global (state.get(), &lufs);
        return lufs;
    }

    // Several programmes measured as one, as an album is.
    inline double jointIntegratedLufs (const std::vector<juce::AudioBuffer<float>>& songs, double sampleRate)
    {
        std::vector<State> states;
        std::vector<ebur128_state*> raw;
        for (const auto& song : songs)
        {
            states.push_back (measured (song, sampleRate, EBUR128_MODE_I, 0));
            raw.push_back (states.back().get());
        }
        double lufs = -HUGE_VAL;
        ebur128_loudness_global_multiple (raw.data(), raw.size(), &lufs);
        return lufs;
    }

    // The highest true peak of all channels, in dBTP.
    inline double truePeakDb (const juce::AudioBuffer<float>& audio, double sampleRate, int startSample = 0)
    {
        const auto state = measured (audio, sampleRate, EBUR128_MODE_TRUE_PEAK, startSample);
        double peak = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            double channelPeak = 0.0;
            ebur128_true_peak (state.get(), (unsigned) c, &channelPeak);
            peak = std::max (peak, channelPeak);
        }
        return 20.0 * std::log10 (std::max (peak, 1e-20));
    }
    // EBU Tech 3342's loudness range as revised in 2016: short-term loudness (libebur128's)
    // sampled every 100 ms once three seconds are in, gated at -70 LUFS and 20 LU below the
    // gated mean, then the 10th to the 95th percentile (nearest rank). libebur128's own range
    // samples once a second, as the first edition allowed.
    inline double loudnessRange10Hz (const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        const int channels = audio.getNumChannels();
        State state (ebur128_init ((unsigned) channels, (unsigned long) sampleRate, EBUR128_MODE_S),
                     [] (ebur128_state* s) { ebur128_destroy (&s); });
        const int step = (int) ((sampleRate + 5.0) / 10.0);
        std::vector<float> interleaved ((size_t) (channels * step));
        std::vector<double> values;
        int steps = 0;
        for (int start = 0; start + step <= audio.getNumSamples(); start += step)
        {
            for (int i = 0; i < step; ++i)
                for (int c = 0; c < channels; ++c)
                    interleaved[(size_t) (i * channels + c)] = audio.getSample (c, start + i);
            ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) step);
            double lufs = -HUGE_VAL;
            if (++steps >= 30 && ebur128_loudness_shortterm (state.get(), &lufs) == EBUR128_SUCCESS && lufs > -70.0)
                values.push_back (lufs);
        }
        if (values.empty())
            return 0.0;
        double energy = 0.0;
        for (double v : values)
            energy += std::pow (10.0, v / 10.0);
        const double gate = 10.0 * std::log10 (energy / (double) values.size()) - 20.0;
        std::vector<double> kept;
        for (double v : values)
            if (v > gate)
                kept.push_back (v);
        std::sort (kept.begin(), kept.end());
        const auto at = [&] (double p) { return kept[(size_t) std::llround ((double) (kept.size() - 1) * p)]; };
        return at (0.95) - at (0.10);
    }
}
