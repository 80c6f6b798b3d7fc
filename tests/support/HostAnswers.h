/*
 * Supplies the expectations shared by processor-level and host-level tests: a table of bus layouts
 * each marked accepted or refused, the rounded latency of a reference oversampler, and a listener
 * that counts announced latency changes. Tests iterate layoutCases, build each case's BusesLayout
 * with layout(), compare the result with accepted, and label it with name().
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// Expectations shared by the processor-level and the VST3-host-level tests.
namespace HostAnswers
{
    struct LayoutCase
    {
        juce::AudioChannelSet in, out;
        bool accepted;

        juce::AudioProcessor::BusesLayout layout() const
        {
            juce::AudioProcessor::BusesLayout l;
            l.inputBuses.add (in);
            l.outputBuses.add (out);
            return l;
        }

        juce::String name() const { return in.getDescription() + " -> " + out.getDescription(); }
    };

    inline std::vector<LayoutCase> layoutCases()
    {
        using Set = juce::AudioChannelSet;
        // Only matching mono or stereo pairs are accepted; mismatched channel counts and 5.1 are
        // refused.
        return { { Set::mono(), Set::mono(), true },
                 { Set::stereo(), Set::stereo(), true },
                 { Set::mono(), Set::stereo(), false },
                 { Set::stereo(), Set::mono(), false },
                 { Set::create5point1(), Set::create5point1(), false } };
    }

    // The latency of JUCE's own oversampler in the tube stage's configuration, rounded.
    inline int oversamplerLatency()
    {
        // Two channels, factor 2 meaning 2^2 = 4 times, maximum quality, integer latency.
        juce::dsp::Oversampling<float> reference (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        reference.initProcessing (512);
        return (int) std::lround (reference.getLatencyInSamples());
    }

    // Counts the latency changes an AudioProcessor announces to its listeners.
    struct LatencyChangeCounter : juce::AudioProcessorListener
    {
        int latencyChanges = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        // Only notifications flagged latencyChanged count; any other change adds 0.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { latencyChanges += d.latencyChanged ? 1 : 0; }
    };
}
