// The block routine: every stage at its fixed place, parameters turned into smoothed
// control values, the dry and bypass paths kept aligned with the wet path's latency.
#include "KelvaneProcessor.h"
#include "Decibels.h"

namespace
{
    constexpr float peakDecayPerBlock = 0.85f;

    float peakOf (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
    {
        float peak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            peak = juce::jmax (peak, buffer.getMagnitude (c, 0, numSamples));
        return peak;
    }

    void publishPeak (std::atomic<float>& meter, float peak) noexcept
    {
        meter.store (juce::jmax (meter.load (std::memory_order_relaxed) * peakDecayPerBlock, peak),
                     std::memory_order_relaxed);
    }
}

KelvaneProcessor::AnalysisTargets KelvaneProcessor::analysisTargets (bool kel, bool kelauto, bool autoActive) const noexcept
{
    const auto automaticOr = [&] (float automatic, float manual) {
        if (! kel) return 0.0f;
        if (autoActive) return automatic;
        return kelauto ? 0.0f : manual;
    };
    const auto& result = analyzer.getResult();
    return { 0.01f * automaticOr (result.autoDehiss, raw.dehiss->load()),
             0.01f * automaticOr (result.autoRevive, raw.revive->load()) };
}

void KelvaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processInternal (buffer, false);
}

void KelvaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processInternal (buffer, true);
}

void KelvaneProcessor::processInternal (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;
    const int numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0 || preparedBlockSize == 0)
        return;

    // The oversamplers, delay lines and scratch buffers are sized for the prepared block;
    // a longer block is processed in slices of at most that size.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, numSamples - start);
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start, length);
        processSlice (slice, numChannels, bypassed);
    }

    publishAnalysis();
}

void KelvaneProcessor::publishAnalysis() noexcept
{
    const auto& r = analyzer.getResult();
    constexpr auto relaxed = std::memory_order_relaxed;
    telemetry.crestDb.store (r.crestDb, relaxed);
    telemetry.hissDb.store (r.hissDb, relaxed);
    telemetry.sectionLevelDb.store (r.sectionLevelDb, relaxed);
    telemetry.autoDehiss.store (r.autoDehiss, relaxed);
    telemetry.autoRevive.store (r.autoRevive, relaxed);
    telemetry.autoDrive.store (r.autoDrive, relaxed);
    telemetry.autoWarmth.store (r.autoWarmth, relaxed);
    telemetry.autoTrimDb.store (r.autoTrimDb, relaxed);
    telemetry.listenState.store ((int) r.state, relaxed);
}

void KelvaneProcessor::processSlice (juce::AudioBuffer<float>& buffer, int C, bool bypassed)
{
    const int N = buffer.getNumSamples();
    float* first = buffer.getWritePointer (0);
    float* last = buffer.getWritePointer (C - 1);

    // Input delayed by the full latency, for bypass.
    bypassRamp.setTargetValue (bypassed ? 1.0f : 0.0f);
    for (int c = 0; c < C; ++c)
        bypassDelay.process (c, buffer.getReadPointer (c), bypassDryBuffer.getWritePointer (c), N);

    // Switches, relisten requests and the target mode. A request while the analysis is
    // switched off is dropped: there is nothing to restart, and the state stays Idle.
    const int modeIndex = targetModeIndexFor (raw.mode->load());
    const bool kel = raw.kel->load() > 0.5f;
    if (relistenRequested.exchange (false) && kel && lastKel)
        performRelisten();

    const bool kelauto = raw.kelauto->load() > 0.5f;
    const bool limiterOn = raw.limiter->load() > 0.5f;
    const auto& analysis = analyzer.getResult();
    const bool autoActive = kel && kelauto && analysis.isRemastered();

    if (kel != lastKel)
    {
        lastKel = kel;
        if (kel)
            performRelisten();
        else
            analyzer.stop();
    }

    if (modeIndex != appliedModeIndex)
        setTargetMode (modeIndex);
    const auto& mode = targetModeTable[(size_t) modeIndex];

    // Smoother targets; automatic values replace the knobs once the analysis has a result.

    inputGainSmoother.setTargetValue (Db::toGain (raw.input->load()));
    outputGainSmoother.setTargetValue (Db::toGain (raw.output->load()));
    mixSmoother.setTargetValue (raw.mix->load() * 0.01f);
    driveSmoother.setTargetValue (autoActive ? analysis.autoDrive : raw.drive->load());
    warmthSmoother.setTargetValue (0.01f * (autoActive ? analysis.autoWarmth : raw.warmth->load()));
    biasSmoother.setTargetValue (0.01f * raw.bias->load());
    const auto amounts = analysisTargets (kel, kelauto, autoActive);
    dehissSmoother.setTargetValue (amounts.dehiss);
    reviveSmoother.setTargetValue (amounts.revive);
    trimSmoother.setTargetValue (autoActive ? analysis.autoTrimDb : mode.trimDb);

    // Block-rate controls.
    const float w = warmthSmoother.skip (N);
    const float d = driveSmoother.skip (N);
    const float b = biasSmoother.skip (N);
    const float h = dehissSmoother.skip (N);
    const float r = reviveSmoother.skip (N);
    const float t = trimSmoother.skip (N);

    lastBlockControls = { d, w, b, h, r, t, autoActive };

    tube.updateWarmthIfMoved (w, ! warmthSmoother.isSmoothing());
    deHiss.updateShelfIfMoved (h, ! dehissSmoother.isSmoothing());
    tube.updateTubeConstants (d, b);

    // Input gain, one ramp shared by all channels.
    if (inputGainSmoother.isSmoothing())
    {
        for (int i = 0; i < N; ++i)
        {
            const float g = inputGainSmoother.getNextValue();
            for (int c = 0; c < C; ++c)
                buffer.getWritePointer (c)[i] *= g;
        }
    }
    else
    {
        buffer.applyGain (0, N, inputGainSmoother.getTargetValue());
    }

    publishPeak (telemetry.inputPeak, peakOf (buffer, C, N));

    // Dry copy with the wet path's oversampling filters and look-ahead delay. At a steady mix
    // of 100 % it is multiplied by zero, so it is not computed: the mix below then reads zeros.
    // When the mix moves off 100 % the dry path starts again from silence; its first
    // milliseconds arrive while the mix still weighs it at almost nothing.
    const bool dryAudible = mixSmoother.isSmoothing() || mixSmoother.getTargetValue() < 1.0f;
    if (dryAudible)
    {
        if (! dryRunning)
        {
            dryOversampler.reset();
            dryMixDelay.clear();
            dryRunning = true;
        }
        for (int c = 0; c < C; ++c)
            dryMixBuffer.copyFrom (c, 0, buffer, c, 0, N);
        juce::dsp::AudioBlock<float> dryBlock (dryMixBuffer.getArrayOfWritePointers(), (size_t) C, (size_t) N);
        dryOversampler.processSamplesUp (dryBlock);
        dryOversampler.processSamplesDown (dryBlock);
        for (int c = 0; c < C; ++c)
            dryMixDelay.process (c, dryMixBuffer.getReadPointer (c), dryMixBuffer.getWritePointer (c), N);
    }
    else
    {
        dryRunning = false;
        dryMixBuffer.clear (0, N);
    }

    if (kel)
    {
        analyzer.measure (first, last, N);
        if (h > 0.001f)
            deHiss.process (buffer, C, N, { h, autoActive, analyzer.getNoiseFloor() });
    }

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) C, (size_t) N);
    tube.process (block);
    modeEq.process (block);

    glue.setSettings (GlueCompressor::settingsFor (mode.glueThresholdDb, mode.glueRatio, autoActive,
                                                   analysis.sectionLevelDb, r));
    telemetry.glueGainReductionDb.store (glue.process (first, last, N));

    if (mode.monoBass && C == 2)
        monoBass.process (first, last, N);

    if (kel)
    {
        loudness.process (first, last, N);
        if (r > 0.001f)
            revive.process (first, last, N, r);
    }

    buffer.applyGain (0, N, Db::toGain (t));

    limiter.setEnabled (limiterOn);
    limiter.process (first, last, N);

    if (kel)
        analyzer.finishBlock (N, loudness, mode);

    // Mix, output gain and the bypass crossfade.
    float outputPeak = 0.0f;
    const bool steady = ! mixSmoother.isSmoothing() && ! outputGainSmoother.isSmoothing() && ! bypassRamp.isSmoothing();
    for (int i = 0; i < N; ++i)
    {
        const float m = steady ? mixSmoother.getTargetValue() : mixSmoother.getNextValue();
        const float o = steady ? outputGainSmoother.getTargetValue() : outputGainSmoother.getNextValue();
        const float k = steady ? bypassRamp.getTargetValue() : bypassRamp.getNextValue();

        for (int c = 0; c < C; ++c)
        {
            float* wet = buffer.getWritePointer (c);
            float y = o * ((1.0f - m) * dryMixBuffer.getSample (c, i) + m * wet[i]);
            const float rawSample = bypassDryBuffer.getSample (c, i);
            if (k >= 1.0f)
                y = rawSample;
            else if (k > 0.0f)
                y = k * rawSample + (1.0f - k) * y;
            wet[i] = y;
            outputPeak = juce::jmax (outputPeak, std::abs (y));
        }
    }

    publishPeak (telemetry.outputPeak, outputPeak);
}
