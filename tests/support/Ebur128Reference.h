#pragma once

#include <ebur128.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// libebur128 as an independent loudness reference for the tests.
namespace Ebur128Reference
{
    inline double integratedLufs (const juce::AudioBuffer<float>& audio, double sampleRate, int startSample = 0)
    {
        const int channels = audio.getNumChannels();
        std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
            ebur128_init ((unsigned) channels, (unsigned long) sampleRate, EBUR128_MODE_I),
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

        double lufs = -HUGE_VAL;
        ebur128_loudness_global (state.get(), &lufs);
        return lufs;
    }
}
