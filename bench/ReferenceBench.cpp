// Making a reference's fingerprint: a four-minute stereo song at 48 kHz, half of it its
// loudest sections. The goal is well under a second. And the match stage's equaliser on
// mid and side with every section active, against the whole chain's cost (ProcessorBench):
// the goal is at most a tenth of it.
#include "mastering/MatchStage.h"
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

static void BM_MatchStageDesigned (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    MatchCurve::Bands curve {};
    for (int b = 0; b < ThirdOctaveBands::count; ++b)
        curve[(size_t) b] = 4.0f * (float) std::sin (0.7 * b);   // every section at work
    MatchStage stage;
    stage.prepare (rate);
    stage.setTarget (MatchEqDesign::fit (curve, rate), MatchEqDesign::fit (curve, rate));
    stage.reset();
    juce::AudioBuffer<float> source (2, block * 64), buffer (2, block);
    juce::Random random (2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, 0.1f * (2.0f * random.nextFloat() - 1.0f));
    int position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, position, block);
        position = (position + block) % source.getNumSamples();
        stage.process (buffer.getWritePointer (0), buffer.getWritePointer (1), block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["x_realtime"] = benchmark::Counter ((double) block / rate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_MatchStageDesigned)->Args ({ 48000, 512 })->Args ({ 96000, 512 });
