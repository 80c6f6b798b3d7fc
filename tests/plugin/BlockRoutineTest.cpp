#include "../support/ProcessorHarness.h"
#include "../support/Songs.h"
#include "../support/Signals.h"
#include "mastering/MasteringChain.h"
#include "plugin/ParameterIds.h"
#include "mastering/LookaheadLimiter.h"

#include <gtest/gtest.h>

namespace
{
    // The dry path's filters alone: JUCE's oversampler of the same configuration, up and
    // straight down.
    juce::AudioBuffer<float> oversamplerRoundTrip (const juce::AudioBuffer<float>& input, int block)
    {
        auto os = std::make_unique<juce::dsp::Oversampling<float>> (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        os->initProcessing ((size_t) block);
        juce::AudioBuffer<float> out (input);
        for (int start = 0; start < out.getNumSamples(); start += block)
        {
            const int n = juce::jmin (block, out.getNumSamples() - start);
            juce::dsp::AudioBlock<float> b (out.getArrayOfWritePointers(), (size_t) out.getNumChannels(), (size_t) start, (size_t) n);
            os->processSamplesUp (b);
            os->processSamplesDown (b);
        }
        return out;
    }
}

TEST (BlockRoutine, HostBypassGivesTheInputDelayedByTheLatencyAfter20ms)
{
    ProcessorHarness h (48000.0, 256);
    h.set (ParamId::input, 6.0f);
    h.set (ParamId::drive, 8.0f);

    auto warmUp = Signals::noise (2, 4800, 0.5f, 3);
    h.run (warmUp);

    const auto input = Signals::noise (2, 48000, 0.5f, 4);
    juce::AudioBuffer<float> out (input);
    h.run (out, 256, true);

    const int settle = 960 + 256;   // 20 ms and the block in which the switch arrived
    const int L = h.latency();
    EXPECT_EQ (Signals::maxAbsDifference (out, input, settle + L, settle, 48000 - settle - L), 0.0f);

    // The input meter still reads the input after the input gain (+6 dB).
    EXPECT_NEAR (h.processor.telemetry.inputPeak.load(), 0.5f * juce::Decibels::decibelsToGain (6.0f), 0.02f);
    EXPECT_NEAR (h.processor.telemetry.outputPeak.load(), 0.5f, 0.02f);
}

TEST (BlockRoutine, MixZeroIsTheGainedInputThroughTheOversamplerFiltersDelayed)
{
    ProcessorHarness h (44100.0, 512);
    h.set (ParamId::mix, 0.0f);
    h.set (ParamId::input, -4.0f);
    h.set (ParamId::output, 3.0f);
    h.set (ParamId::drive, 10.0f);
    h.processor.prepareToPlay (44100.0, 512);   // start at the new values without ramps

    const auto input = Signals::noise (2, 44100, 0.8f, 5);
    const auto out = h.processed (input);

    auto expected = input;
    expected.applyGain (juce::Decibels::decibelsToGain (-4.0f) * juce::Decibels::decibelsToGain (3.0f));
    expected = oversamplerRoundTrip (expected, 512);

    const int lookahead = LookaheadLimiter::lookaheadFor (44100.0);
    EXPECT_LT (Signals::maxAbsDifference (out, expected, lookahead, 0, 44100 - lookahead), 1e-5f);
}

TEST (BlockRoutine, DryPathRestsAtFullMixAndJoinsCleanlyWhenTheMixMoves)
{
    // At 100 % the dry path is not computed. Moved to 50 % after a second, it restarts from
    // silence while the mix still weighs it at almost nothing, and once the ramp is over the
    // output is exactly half wet, half dry.
    const double rate = 48000.0;
    const auto input = Songs::make ({ { 2.5, -12.0f, -50.0f } }, rate);

    ProcessorHarness wetOnly (rate, 512);
    const auto wet = wetOnly.processed (input);

    ProcessorHarness h (rate, 512);
    auto out = input;
    const int switchAt = 48128;   // a block boundary
    juce::AudioBuffer<float> head (out.getArrayOfWritePointers(), 2, 0, switchAt);
    h.run (head);
    EXPECT_EQ (Signals::maxAbsDifference (out, wet, 0, 0, switchAt), 0.0f);
    h.set (ParamId::mix, 50.0f);
    juce::AudioBuffer<float> tail (out.getArrayOfWritePointers(), 2, switchAt, out.getNumSamples() - switchAt);
    h.run (tail);

    auto dry = oversamplerRoundTrip (input, 512);
    const int lookahead = LookaheadLimiter::lookaheadFor (rate);
    const int ramp = (int) (0.05 * rate);
    float rampError = 0.0f, settledError = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = switchAt; i < out.getNumSamples(); ++i)
        {
            const float m = 1.0f - 0.5f * std::min (1.0f, (float) (i - switchAt + 1) / (float) ramp);
            const float ideal = (1.0f - m) * (i >= lookahead ? dry.getSample (c, i - lookahead) : 0.0f) + m * wet.getSample (c, i);
            const float e = std::abs (out.getSample (c, i) - ideal);
            auto& worst = i < switchAt + ramp + 4800 ? rampError : settledError;
            worst = std::max (worst, e);
        }
    EXPECT_LT (rampError, 0.01f);      // no click: the restart is weighted by at most a few percent
    EXPECT_LT (settledError, 1e-6f);
}

TEST (BlockRoutine, InputGainRampsLinearlyAndIdenticallyOnBothChannels)
{
    const double rate = 48000.0;
    ProcessorHarness h (rate, 480);
    h.set (ParamId::mix, 0.0f);
    h.set (ParamId::limiter, 0.0f);
    h.processor.prepareToPlay (rate, 480);

    juce::AudioBuffer<float> constant (2, 480 * 40);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (constant.getWritePointer (c), 0.05f, constant.getNumSamples());

    juce::AudioBuffer<float> before (2, 480 * 10);
    before.copyFrom (0, 0, constant, 0, 0, before.getNumSamples());
    before.copyFrom (1, 0, constant, 1, 0, before.getNumSamples());
    h.run (before);

    h.set (ParamId::input, 12.0f);
    auto out = constant;
    h.run (out);

    const int ramp = (int) (0.05 * rate);
    const int L = h.latency();
    const float target = juce::Decibels::decibelsToGain (12.0f);
    for (int i = 0; i < ramp + 480; i += 37)
    {
        const float gain = i >= ramp ? target : 1.0f + (target - 1.0f) * (float) (i + 1) / (float) ramp;
        ASSERT_NEAR (out.getSample (0, i + L) / 0.05f, gain, 2e-3f) << "sample " << i;
    }
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i));
}

TEST (BlockRoutine, PeaksArePublishedAndDecayBy085PerBlock)
{
    ProcessorHarness h (48000.0, 512);
    auto loud = Signals::sine (2, 512, 1000.0, 48000.0, 0.7f);
    h.run (loud);
    const float inputPeak = h.processor.telemetry.inputPeak.load();
    EXPECT_NEAR (inputPeak, 0.7f, 1e-3f);

    juce::AudioBuffer<float> silence (2, 512);
    for (int k = 1; k <= 3; ++k)
    {
        silence.clear();
        h.run (silence);
        EXPECT_NEAR (h.processor.telemetry.inputPeak.load(), inputPeak * std::pow (0.85f, (float) k), 1e-6f);
    }
}

TEST (BlockRoutine, SilenceInGivesDigitalSilenceOutInEveryMode)
{
    for (int mode = 0; mode < 6; ++mode)
    {
        ProcessorHarness h (48000.0, 512);
        h.set (ParamId::mode, (float) mode);
        h.set (ParamId::kel, 1.0f);
        h.set (ParamId::kelauto, 0.0f);
        h.set (ParamId::bias, 100.0f);
        h.set (ParamId::drive, 10.0f);

        juce::AudioBuffer<float> silence (2, 48000);
        silence.clear();
        h.run (silence);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < silence.getNumSamples(); ++i)
                ASSERT_EQ (silence.getSample (c, i), 0.0f) << "mode " << mode << " sample " << i;
    }
}

TEST (BlockRoutine, EveryBlockSizeGivesTheSameAudioInEveryMode)
{
    // Music-like material: a hissy quiet passage, then chords at two levels.
    const auto input = Songs::make ({ { 0.5, -40.0f, -62.0f }, { 1.5, -18.0f, -62.0f }, { 1.5, -9.0f, -62.0f } }, 48000.0);

    for (int mode = 0; mode < numTargetModes; ++mode)
    {
        for (bool kel : { false, true })
        {
            // Constant settings; with KEL AI on, the analysis runs at the knobs' values.
            const auto run = [&] (int block) {
                ProcessorHarness h (48000.0, 512);
                h.set (ParamId::mode, (float) mode);
                h.set (ParamId::limiter, mode % 2 == 0 ? 0.0f : 1.0f);
                h.set (ParamId::kel, kel ? 1.0f : 0.0f);
                h.set (ParamId::kelauto, 0.0f);
                h.set (ParamId::dehiss, 40.0f);
                h.set (ParamId::revive, 30.0f);
                h.processor.prepareToPlay (48000.0, 512);
                return h.processed (input, block);
            };
            const auto expected = run (512);
            for (int block : { 1, 2, 3, 17, 4096 })
                EXPECT_EQ (Signals::maxAbsDifference (run (block), expected), 0.0f)
                    << targetModeTable[(size_t) mode].name << (kel ? ", KEL AI on" : "") << ", blocks of " << block;
        }
    }
}

TEST (BlockRoutine, MonoRunsEveryStageOnItsOneChannel)
{
    // A mono programme must come out exactly as the left channel of the same programme on
    // both channels of a stereo bus, in every mode, and differ from the input.
    for (int mode = 0; mode < 6; ++mode)
    {
        ProcessorHarness mono (48000.0, 512, 1), stereo (48000.0, 512, 2);
        for (auto* h : { &mono, &stereo })
        {
            h->set (ParamId::mode, (float) mode);
            h->set (ParamId::drive, 9.0f);
            h->set (ParamId::bias, 80.0f);
        }

        const auto input = Signals::noise (1, 24000, 0.9f, 9);
        juce::AudioBuffer<float> dual (2, 24000);
        dual.copyFrom (0, 0, input, 0, 0, 24000);
        dual.copyFrom (1, 0, input, 0, 0, 24000);

        const auto monoOut = mono.processed (input);
        const auto stereoOut = stereo.processed (dual);
        EXPECT_LT (Signals::maxAbsDifference (monoOut, stereoOut), 1e-6f) << "mode " << mode;
        EXPECT_GT (Signals::maxAbsDifference (monoOut, input, mono.latency(), 0, 20000), 0.01f);
    }
}

TEST (BlockRoutine, KelSwitchStartsListeningAndStopsToIdle)
{
    ProcessorHarness h (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();

    h.set (ParamId::kel, 1.0f);
    h.run (block);
    EXPECT_EQ (h.processor.telemetry.listenState.load(), (int) ListenState::Listening);

    h.set (ParamId::kel, 0.0f);
    h.run (block);
    EXPECT_EQ (h.processor.telemetry.listenState.load(), (int) ListenState::Idle);

    // With the analysis off a relisten request has nothing to restart.
    h.processor.relisten();
    h.run (block);
    EXPECT_EQ (h.processor.telemetry.listenState.load(), (int) ListenState::Idle);
}

TEST (BlockRoutine, StaysStableAtLowSampleRates)
{
    // Corners such as the 10 kHz shelf lie above Nyquist here; the chain must stay finite.
    for (double rate : { 2000.0, 8000.0, 11025.0, 22050.0 })
    {
        for (int mode = 0; mode < 6; ++mode)
        {
            ProcessorHarness h (rate, 256);
            h.set (ParamId::mode, (float) mode);
            h.set (ParamId::kel, 1.0f);
            h.set (ParamId::kelauto, 0.0f);
            auto audio = Signals::noise (2, (int) rate * 2, 0.9f, 80);
            h.run (audio);
            const float ceiling = juce::Decibels::decibelsToGain (targetModeTable[(size_t) mode].peakTargetDb - 0.5f);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (audio.getSample (c, i)) && std::abs (audio.getSample (c, i)) <= ceiling)
                        << rate << " Hz, mode " << mode << ", sample " << i;
        }
    }
}

namespace
{
    juce::AudioBuffer<float> throughChainAlone (MasteringChain::Controls controls, const juce::AudioBuffer<float>& input)
    {
        MasteringChain chain;
        chain.prepare (48000.0, 512, controls);
        auto out = input;
        for (int start = 0; start < out.getNumSamples(); start += 512)
        {
            const int n = std::min (512, out.getNumSamples() - start);
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
            chain.process (view, 2, controls);
        }
        return out;
    }
}

TEST (BlockRoutine, IsTheMasteringChainDrivenByTheParameters)
{
    const auto input = Songs::make ({ { 1.0, -30.0f, -60.0f }, { 3.0, -12.0f, -60.0f } }, 48000.0);

    MasteringChain::Controls controls;
    controls.mode = 4;
    controls.drive = 6.5f;
    controls.kel = true;
    controls.mix = 80.0f;

    ProcessorHarness h (48000.0, 512);
    h.set (ParamId::mode, 4.0f);
    h.set (ParamId::drive, 6.5f);
    h.set (ParamId::kel, 1.0f);
    h.set (ParamId::mix, 80.0f);
    h.set (ParamId::dehiss, controls.dehiss);
    h.set (ParamId::revive, controls.revive);
    h.processor.prepareToPlay (48000.0, 512);

    EXPECT_EQ (Signals::maxAbsDifference (throughChainAlone (controls, input), h.processed (input)), 0.0f);
}

