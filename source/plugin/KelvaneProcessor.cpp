/*
 * Builds the parameter tree and caches a raw atomic pointer for each of the fourteen controls.
 * readControls copies them into the chain's Controls on every call. prepareToPlay hands the chain
 * the rate, the block size and the current controls, then reports the chain's latency to the host.
 * Saved state goes through SavedState, which writes and reads the parameter tree. The reference is
 * carried as text in a state property; setReference writes that property, and both it and
 * setStateInformation keep the member copy and the chain's copy in step.
 */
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
    // Brace initialisation fills RawParameters in field order, so this list must keep that order.
    raw = { parameters.getRawParameterValue (ParamId::input),   parameters.getRawParameterValue (ParamId::drive),
            parameters.getRawParameterValue (ParamId::warmth),  parameters.getRawParameterValue (ParamId::bias),
            parameters.getRawParameterValue (ParamId::mix),     parameters.getRawParameterValue (ParamId::output),
            parameters.getRawParameterValue (ParamId::mode),    parameters.getRawParameterValue (ParamId::kel),
            parameters.getRawParameterValue (ParamId::kelauto), parameters.getRawParameterValue (ParamId::dehiss),
            parameters.getRawParameterValue (ParamId::revive),  parameters.getRawParameterValue (ParamId::limiter),
            parameters.getRawParameterValue (ParamId::truepeak), parameters.getRawParameterValue (ParamId::match) };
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

    // Input must equal output, so mono in with stereo out is refused.
    return layouts.getMainInputChannelSet() == out;
}

void KelvaneProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // An offline bounce matches to a reference at each window's end, so it is the same every time.
    chain.setOffline (isNonRealtime());
    chain.prepare (newSampleRate, juce::jmax (1, maximumExpectedSamplesPerBlock), readControls());
    // The host is told only when the latency differs from what it already has.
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
    // Switch parameters are stored as floats; anything above 0.5 counts as on.
    c.kel = raw.kel->load() > 0.5f;
    c.kelauto = raw.kelauto->load() > 0.5f;
    c.limiter = raw.limiter->load() > 0.5f;
    c.truePeak = raw.truepeak->load() > 0.5f;
    c.match = raw.match->load();
    return c;
}

void KelvaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    SavedState::write (parameters, destData);
}

void KelvaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // When the state cannot be read, the reference, the chain and the problem text all stay as
    // they were.
    const auto outcome = SavedState::read (parameters, data, sizeInBytes);
    if (! outcome.read)
        return;

    // The state's reference replaces the one in use, or forgets it when the state has none.
    const auto line = parameters.state.getProperty (StateProperty::reference).toString().toStdString();
    // An empty property means no reference; fromText may also return none for text it cannot
    // parse.
    auto saved = line.empty() ? std::nullopt : ReferenceFingerprint::fromText (line);
    // The member keeps a copy before the optional is moved into the chain.
    reference = saved;
    chain.setReference (std::move (saved));
    // A reference that was not refused clears any problem shown before.
    referenceSlot.setProblem (outcome.referenceRefused ? "The saved reference was damaged and is left out: choose the song again."
                                                       : juce::String());
}

void KelvaneProcessor::setReference (std::optional<ReferenceFingerprint> fingerprint)
{
    // Writing the property is what lets getStateInformation save the reference with the state.
    if (fingerprint)
        parameters.state.setProperty (StateProperty::reference, juce::String (fingerprint->toText()), nullptr);
    else
        parameters.state.removeProperty (StateProperty::reference, nullptr);
    // Copied before the move below empties fingerprint.
    reference = fingerprint;
    chain.setReference (std::move (fingerprint));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvaneProcessor();
}
