#include "KelvaneProcessor.h"
#include "Decibels.h"
#include "ParameterIds.h"
#include "ParameterLayout.h"
#include "SavedState.h"
#include "../editor/KelvaneEditor.h"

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
            parameters.getRawParameterValue (ParamId::revive),  parameters.getRawParameterValue (ParamId::limiter) };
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
    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    modeEq.prepare (sampleRate, preparedBlockSize);
    monoBass.prepare (sampleRate);
    revive.prepare (sampleRate);
    tube.prepare (sampleRate, preparedBlockSize);
    glue.prepare (sampleRate);
    limiter.prepare (sampleRate, preparedBlockSize, raw.limiter->load() > 0.5f);
    dryOversampler.initProcessing ((size_t) preparedBlockSize);
    dryRunning = false;

    const int lookahead = limiter.getLookahead();
    const int latency = tube.getLatencyInSamples() + lookahead;
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    dryMixDelay.prepare (lookahead, preparedBlockSize);
    bypassDelay.prepare (latency, preparedBlockSize);

    bypassRamp.reset ((int) (0.02 * sampleRate));
    bypassRamp.setCurrentAndTargetValue (bypassRamp.getTargetValue());

    deHiss.prepare (sampleRate, preparedBlockSize);
    dryMixBuffer.setSize (2, preparedBlockSize, false, false, true);
    bypassDryBuffer.setSize (2, preparedBlockSize, false, false, true);

    const int parameterRamp = (int) (0.05 * sampleRate);
    for (auto* s : { &driveSmoother, &warmthSmoother, &dehissSmoother, &reviveSmoother, &biasSmoother,
                     &mixSmoother, &inputGainSmoother, &outputGainSmoother })
        s->reset (parameterRamp);
    trimSmoother.reset ((int) (1.5 * sampleRate));

    inputGainSmoother.setCurrentAndTargetValue (Db::toGain (raw.input->load()));
    outputGainSmoother.setCurrentAndTargetValue (Db::toGain (raw.output->load()));
    mixSmoother.setCurrentAndTargetValue (raw.mix->load() * 0.01f);
    driveSmoother.setCurrentAndTargetValue (raw.drive->load());
    warmthSmoother.setCurrentAndTargetValue (raw.warmth->load() * 0.01f);
    biasSmoother.setCurrentAndTargetValue (raw.bias->load() * 0.01f);
    trimSmoother.setCurrentAndTargetValue (targetModeTable[(size_t) targetModeIndexFor (raw.mode->load())].trimDb);
    // Start where the settings are, so playback with constant settings has no fade-in (and
    // sounds the same at every block size, which a block-rate fade would not).
    const bool kel = raw.kel->load() > 0.5f, kelauto = raw.kelauto->load() > 0.5f;
    const bool autoActive = kel && kelauto && analyzer.getResult().isRemastered();
    const auto analysis = analysisTargets (kel, kelauto, autoActive);
    dehissSmoother.setCurrentAndTargetValue (analysis.dehiss);
    reviveSmoother.setCurrentAndTargetValue (analysis.revive);

    appliedModeIndex = -1;

    analyzer.prepare (sampleRate);
    loudness.prepare (sampleRate);
}

void KelvaneProcessor::setTargetMode (int index) noexcept
{
    appliedModeIndex = index;
    ++targetModeSetups;
    const auto& mode = targetModeTable[(size_t) index];
    modeEq.setMode (mode);
    limiter.setCeiling (Db::toGain (mode.peakTargetDb - 0.5f));
}

void KelvaneProcessor::performRelisten() noexcept
{
    analyzer.relisten (loudness);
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
