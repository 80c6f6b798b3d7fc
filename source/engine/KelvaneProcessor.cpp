#include "KelvaneProcessor.h"
#include "ParameterLayout.h"
#include "SavedState.h"
#include "../editor/KelvaneEditor.h"
#include "../mastering/LookaheadLimiter.h"

KelvaneProcessor::KelvaneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Kelvane", createParameterLayout()),
      tubeOversampler (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true),
      dryOversampler (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true)
{
}

juce::AudioProcessorValueTreeState::ParameterLayout KelvaneProcessor::createParameterLayout()
{
    return createKelvaneParameterLayout();
}

bool KelvaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == out;
}

void KelvaneProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;
    const auto maxBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);
    const juce::dsp::ProcessSpec spec { newSampleRate, (juce::uint32) maxBlock, 2 };

    const auto lookahead = LookaheadLimiter::lookaheadFor (newSampleRate);

    tubeOversampler.initProcessing ((size_t) maxBlock);
    dryOversampler.initProcessing ((size_t) maxBlock);

    const auto latency = (int) std::lround (tubeOversampler.getLatencyInSamples()) + lookahead;
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    bypassDelay.setMaximumDelayInSamples (latency);
    bypassDelay.prepare (spec);
    bypassDelay.setDelay ((float) latency);
}

void KelvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processInternal (buffer, false);
}

void KelvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processInternal (buffer, true);
}

void KelvaneProcessor::processInternal (juce::AudioBuffer<float>& buffer, bool)
{
    juce::ScopedNoDenormals noDenormals;
    const int channels = juce::jmin (buffer.getNumChannels(), 2);
    const int samples = buffer.getNumSamples();
    if (channels == 0 || samples == 0)
        return;

    // Until the processing chain is wired the output is the input delayed by the reported
    // latency, so hosts already align the track correctly.
    for (int c = 0; c < channels; ++c)
    {
        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < samples; ++i)
        {
            bypassDelay.pushSample (c, data[i]);
            data[i] = bypassDelay.popSample (c);
        }
    }
}

juce::AudioProcessorEditor* KelvaneProcessor::createEditor()
{
    return new KelvaneEditor (*this);
}

void KelvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    SavedState::write (parameters, destData);
}

void KelvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    SavedState::read (parameters, data, sizeInBytes);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvaneProcessor();
}
