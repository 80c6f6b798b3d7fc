// Speed of the block routine, reported as a real-time factor: seconds of audio processed
// per second of CPU time. The oversampler round trip alone is the floor the chain stands on.
#include "mastering/MasterMeters.h"
#include "mastering/ReferenceAnalysis.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "render/ParameterSettings.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
    juce::AudioBuffer<float> programme (int channels, int samples)
    {
        juce::AudioBuffer<float> b (channels, samples);
        std::mt19937 rng (1);
        std::normal_distribution<float> dist (0.0f, 0.15f);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                b.setSample (c, i, dist (rng));
        return b;
    }

    void reportRealtime (benchmark::State& state, double sampleRate, int blockSize)
    {
        state.counters["x_realtime"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                            benchmark::Counter::kIsIterationInvariantRate);
    }

    // Runs the processor over a looping programme, one block per iteration. With a reference,
    // the match's design is made on its own thread beside the blocks (its time is not the
    // audio thread's, which the benchmark's CPU time counts).
    void runProcessor (benchmark::State& state, bool kel, bool truePeak = false, bool reference = false)
    {
        const double rate = (double) state.range (0);
        const int block = (int) state.range (1);
        KelvaneProcessor processor;
        if (kel)
        {
            applyParameterSetting (processor, ParamId::kel, "on");
            applyParameterSetting (processor, ParamId::kelauto, "off");
            applyParameterSetting (processor, ParamId::dehiss, "60");
            applyParameterSetting (processor, ParamId::revive, "60");
        }
        if (truePeak)
            applyParameterSetting (processor, ParamId::truepeak, "on");
        if (reference)
        {
            // A reference brighter than the programme, so the match has work at every band.
            auto song = programme (2, (int) (12 * state.range (0)));
            for (int c = 0; c < 2; ++c)
            {
                auto* x = song.getWritePointer (c);
                for (int i = song.getNumSamples() - 1; i > 0; --i)
                    x[i] -= 0.7f * x[i - 1];
            }
            processor.setReference (ReferenceAnalysis::analyse (song.getArrayOfReadPointers(), 2, song.getNumSamples(),
                                                                (double) state.range (0), "reference").fingerprint);
        }
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);

        const auto source = programme (2, block * 64);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        int position = 0;

        for (auto _ : state)
        {
            buffer.copyFrom (0, 0, source, 0, position, block);
            buffer.copyFrom (1, 0, source, 1, position, block);
            processor.processBlock (buffer, midi);
            position = (position + block) % source.getNumSamples();
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        reportRealtime (state, rate, block);
    }

    void BM_ProcessBlock (benchmark::State& state)        { runProcessor (state, false); }
    void BM_ProcessBlockKelOn (benchmark::State& state)   { runProcessor (state, true); }
    void BM_ProcessBlockTruePeak (benchmark::State& state)      { runProcessor (state, false, true); }
    void BM_ProcessBlockKelOnTruePeak (benchmark::State& state) { runProcessor (state, true, true); }
    void BM_ProcessBlockKelOnReference (benchmark::State& state) { runProcessor (state, true, false, true); }

    // The loudness and true-peak meters alone (the master and the original, stereo), which
    // the chain runs on every block whatever its switches say.
    void BM_MasterMeters (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        const int block = (int) state.range (1);
        MasterMeters meters;
        meters.prepare (rate);
        const auto original = programme (2, block * 64);
        auto master = original;
        master.applyGain (2.0f);
        int position = 0;

        for (auto _ : state)
        {
            meters.measure ({ original.getReadPointer (0, position), original.getReadPointer (1, position), block },
                            { master.getReadPointer (0, position), master.getReadPointer (1, position), block });
            position = (position + block) % original.getNumSamples();
            benchmark::DoNotOptimize (meters.readings());
        }
        reportRealtime (state, rate, block);
    }

    void BM_OversamplerRoundTrip (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        const int block = (int) state.range (1);
        PolyphaseOversampler oversampler;
        oversampler.initProcessing ((size_t) block);
        auto buffer = programme (2, block);

        for (auto _ : state)
        {
            juce::dsp::AudioBlock<float> b (buffer);
            oversampler.processSamplesUp (b);
            oversampler.processSamplesDown (b);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        reportRealtime (state, rate, block);
    }

    // JUCE's own oversampler of the same configuration, for comparison with ours.
    void BM_JuceOversamplerRoundTrip (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        const int block = (int) state.range (1);
        juce::dsp::Oversampling<float> oversampler (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        oversampler.initProcessing ((size_t) block);
        auto buffer = programme (2, block);

        for (auto _ : state)
        {
            juce::dsp::AudioBlock<float> b (buffer);
            oversampler.processSamplesUp (b);
            oversampler.processSamplesDown (b);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        reportRealtime (state, rate, block);
    }

    void rateAndBlockGrid (benchmark::internal::Benchmark* b)
    {
        for (int rate : { 44100, 48000, 96000 })
            for (int block : { 64, 512, 2048 })
                b->Args ({ rate, block });
    }
}

BENCHMARK (BM_JuceOversamplerRoundTrip)->Apply (rateAndBlockGrid);
BENCHMARK (BM_OversamplerRoundTrip)->Apply (rateAndBlockGrid);
BENCHMARK (BM_MasterMeters)->Apply (rateAndBlockGrid);
BENCHMARK (BM_ProcessBlock)->Apply (rateAndBlockGrid);
BENCHMARK (BM_ProcessBlockKelOn)->Apply (rateAndBlockGrid);
BENCHMARK (BM_ProcessBlockTruePeak)->Apply (rateAndBlockGrid);
BENCHMARK (BM_ProcessBlockKelOnTruePeak)->Apply (rateAndBlockGrid);
BENCHMARK (BM_ProcessBlockKelOnReference)->Apply (rateAndBlockGrid);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
