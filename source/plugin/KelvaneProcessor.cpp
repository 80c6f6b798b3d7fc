#include "KelvaneProcessor.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"
#include "SavedState.h"

KelvaneProcessor::KelvaneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Kelvane", createParameterLayout())
{
    raw = { parameters.getRawParameterValue (ParamId::input),   parameters.getRawParameterValue (ParamId::drive),
            parameters.getRawParameterValue (ParamId::warmth),  parameters.getRawParameterValue (ParamId::bias),
            parameters.getRawParameterValue (ParamId::mix),     parameters.getRawParameterValue (ParamId::output),
            parameters.getRawParameterValue (ParamId::mode),    parameters.getRawParameterValue (ParamId::kel),
            parameters.getRawParameterValue (ParamId::kelauto), parameters.getRawParameterValue (ParamId::dehiss),
            parameters.getRawParameterValue (ParamId::revive),  parameters.getRawParameterValue (ParamId::limiter),
            parameters.getRawParameterValue (ParamId::truepeak) };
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
    // An offline bounce matches to a reference at each window's end, so it is the same every time.
    chain.setOffline (isNonRealtime());
    chain.prepare (newSampleRate, juce::jmax (1, maximumExpectedSamplesPerBlock), readControls());
    if (chain.getLatencySamples() != getLatencySamples())
        setLatencySamples (chain.getLatencySamples());
}

MasteringChain::Controls KelvaneProcessor::readControls() const noexcept
{
    MasteringChain::Controls c;
    c.inputDb = raw.input->load();
    c.outputDb = raw.output->load();
    c.drive = raw.drive->load();
    c.warmth = raw.warmth->load();
    c.bias = raw.bias->load();
    c.mix = raw.mix->load();
    c.dehiss = raw.dehiss->load();
    c.revive = raw.revive->load();
    c.mode = targetModeIndexFor (raw.mode->load());
    c.kel = raw.kel->load() > 0.5f;
    c.kelauto = raw.kelauto->load() > 0.5f;
    c.limiter = raw.limiter->load() > 0.5f;
    c.truePeak = raw.truepeak->load() > 0.5f;
    return c;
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
