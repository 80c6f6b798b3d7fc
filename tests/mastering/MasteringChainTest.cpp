/*
 * Tests the mastering chain on its own. The helper prepares a fresh chain and feeds it a copy of
 * the input in fixed-size blocks, each a view onto the copy's own storage, so processing writes in
 * place. One test checks the latency reported after prepare and the report from the final process
 * call. Another checks that a one-channel input gives the same first channel as two identical
 * channels.
 */
#include "../support/Signals.h"
#include "../support/Songs.h"
#include "mastering/MasteringChain.h"

#include <gtest/gtest.h>

// The chain on its own, with no plug-in around it: this program links the building blocks and the mastering layer alone.
namespace
{
    juce::AudioBuffer<float> throughChain (MasteringChain::Controls controls, const juce::AudioBuffer<float>& input,
                                           int channels = 2, int block = 512)
    {
        MasteringChain chain;
        chain.prepare (48000.0, block, controls);
        auto out = input;
        for (int start = 0; start < out.getNumSamples(); start += block)
        {
            // The last block may be short: 1.5 s at 48 kHz is 72000 samples, which is 140 blocks
            // of 512 and then one of 320.
            const int n = std::min (block, out.getNumSamples() - start);
            // The view points into out's channels from start onward, so no copy back is needed.
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), start, n);
            chain.process (view, channels, controls);
        }
        return out;
    }
}

TEST (MasteringChain, ReportsLatencyPeaksReductionAndTheAnalysis)
{
    MasteringChain chain;
    MasteringChain::Controls controls;
    controls.kel = true;
    controls.kelauto = true;
    chain.prepare (48000.0, 480, controls);
    EXPECT_EQ (chain.getLatencySamples(), 150);

    const auto song = Songs::make ({ { 4.0, -10.0f } }, 48000.0);
    auto audio = song;
    const MasteringChain::Report* report = nullptr;
    for (int start = 0; start < audio.getNumSamples(); start += 480)
    {
        // 4 s at 48 kHz is 192000 samples, exactly 400 blocks of 480, so every view is full.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, 480);
        // Only the report from the last call is kept and read while the chain is still alive.
        report = &chain.process (view, 2, controls);
    }
    ASSERT_NE (report, nullptr);
    const int lastBlock = song.getNumSamples() - 480;
    // The input peak is expected from the final 480-sample block alone, not the whole song.
    EXPECT_FLOAT_EQ (report->inputPeak, std::max (song.getMagnitude (0, lastBlock, 480), song.getMagnitude (1, lastBlock, 480)));
    EXPECT_GT (report->outputPeak, 0.1f);
    EXPECT_LE (report->outputPeak, report->limiterCeiling + 1e-6f);
    EXPECT_LT (report->glueGainReductionDb, 0.0f);
    EXPECT_TRUE (report->analysis.isRemastered());
    EXPECT_TRUE (report->controls.autoActive);
    EXPECT_EQ (report->targetModeSetups, 1);
}

TEST (MasteringChain, MonoIsOneChannelNotTwoEqualOnes)
{
    const auto stereo = Songs::make ({ { 1.5, -14.0f } }, 48000.0);
    juce::AudioBuffer<float> dual (2, stereo.getNumSamples()), mono (1, stereo.getNumSamples());
    dual.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    dual.copyFrom (1, 0, stereo, 0, 0, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());

    MasteringChain::Controls controls;
    controls.kel = true;
    controls.kelauto = false;
    const auto fromMono = throughChain (controls, mono, 1);
    const auto fromDual = throughChain (controls, dual, 2);
    float worst = 0.0f;
    for (int i = 0; i < mono.getNumSamples(); ++i)
        worst = std::max (worst, std::abs (fromMono.getSample (0, i) - fromDual.getSample (0, i)));
    EXPECT_LT (worst, 1e-6f);
}
