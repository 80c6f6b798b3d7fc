// Making a reference's fingerprint: a four-minute stereo song at 48 kHz, half of it its
// loudest sections. The goal is well under a second.
#include "mastering/ReferenceAnalysis.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <benchmark/benchmark.h>

static void BM_ReferenceFingerprintFourMinutes (benchmark::State& state)
{
    const double rate = 48000.0;
    juce::AudioBuffer<float> song (2, (int) (240 * rate));
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < song.getNumSamples(); ++i)
        {
            const float level = (i / (int) (30 * rate)) % 2 == 0 ? 0.05f : 0.3f;   // verse, chorus
            song.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));
        }
    for (auto _ : state)
    {
        auto outcome = ReferenceAnalysis::analyse (song.getArrayOfReadPointers(), 2, song.getNumSamples(), rate, "song");
        benchmark::DoNotOptimize (outcome);
    }
}
BENCHMARK (BM_ReferenceFingerprintFourMinutes)->Unit (benchmark::kMillisecond);
