/*
 * Wraps a KelvaneProcessor that is prepared at construction the way a host would, then feeds it
 * audio in blocks through run or processed. The layout is mono for one channel and the processor's
 * default otherwise. set writes parameters through StateFixtures, and latency reads the reported
 * latency after preparation.
 */
#pragma once

#include "StateFixtures.h"

#include <functional>

// Drives a KelvaneProcessor directly, block by block, like a host's audio thread.
struct ProcessorHarness
{
    explicit ProcessorHarness (double rate = 48000.0, int block = 512, int channels = 2)
        : sampleRate (rate), blockSize (block)
    {
        // The layout is set before prepareToPlay so that preparation sees it.
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            processor.setBusesLayout (mono);
        }
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    void set (const char* id, float realValue) { StateFixtures::setRealValue (processor, id, realValue); }

    // Processes the whole buffer in place in blocks of the given size (default: prepared size).
    void run (juce::AudioBuffer<float>& audio, int block = 0, bool bypassed = false)
    {
        // A block of 0 or less falls back to the prepared size.
        block = block > 0 ? block : blockSize;
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += block)
        {
            const int n = juce::jmin (block, audio.getNumSamples() - start);
            // The view aliases the caller's channels from start, so processing is in place; the
            // last block may be shorter (1000 samples at 512 gives 512, then 488).
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
            if (bypassed)
                processor.processBlockBypassed (view, midi);
            else
                processor.processBlock (view, midi);
        }
    }

    juce::AudioBuffer<float> processed (const juce::AudioBuffer<float>& input, int block = 0)
    {
        // Works on a copy, so the input is left untouched.
        juce::AudioBuffer<float> out (input);
        run (out, block);
        return out;
    }

    int latency() const { return processor.getLatencySamples(); }

    KelvaneProcessor processor;
    double sampleRate;
    int blockSize;
};
