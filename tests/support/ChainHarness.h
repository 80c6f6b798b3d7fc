#pragma once

#include "mastering/MasteringChain.h"

#include <utility>

// The mastering chain alone, driven block by block as the processor drives it:
//     ChainHarness chain (controls, 44100.0, 256);   // prepared at those controls
// Change `controls` between runs as a host would move parameters.
struct ChainHarness
{
    explicit ChainHarness (MasteringChain::Controls initial = {}, double rate = 48000.0, int block = 512, int channelCount = 2)
        : controls (initial), sampleRate (rate), blockSize (block), channels (channelCount)
    {
        prepare (rate, block);
    }

    // Prepares again, starting at the current controls (as a host's prepareToPlay does).
    void prepare (double rate, int block)
    {
        sampleRate = rate;
        blockSize = block;
        chain.prepare (rate, block, controls);
    }

    // The next block restarts the analysis, as RE-LISTEN does.
    void relisten() { relistenPending = true; }

    // Processes the whole buffer in place in blocks of the given size (default: prepared size).
    void run (juce::AudioBuffer<float>& audio, int block = 0)
    {
        block = block > 0 ? block : blockSize;
        for (int start = 0; start < audio.getNumSamples(); start += block)
        {
            const int n = juce::jmin (block, audio.getNumSamples() - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
            auto blockControls = controls;
            blockControls.relisten = std::exchange (relistenPending, false);
            chain.process (view, channels, blockControls);
        }
    }

    juce::AudioBuffer<float> processed (const juce::AudioBuffer<float>& input, int block = 0)
    {
        juce::AudioBuffer<float> out (input);
        run (out, block);
        return out;
    }

    const MasteringChain::Report& report() const { return chain.getReport(); }
    const ListenAnalyzer::Result& analysis() const { return chain.getReport().analysis; }
    int latency() const { return chain.getLatencySamples(); }

    MasteringChain::Controls controls;
    MasteringChain chain;
    double sampleRate;
    int blockSize;
    int channels;
    bool relistenPending = false;
};
