// The chain: every stage at its fixed place, parameters turned into smoothed control values,
// the dry and bypass paths kept aligned with the wet path's latency.
#include "MasteringChain.h"
#include "dsp/Decibels.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>

namespace
{
    float peakOf (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
    {
        float peak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            peak = juce::jmax (peak, buffer.getMagnitude (c, 0, numSamples));
        return peak;
    }
}

void MasteringChain::prepare (double newSampleRate, int maximumBlockSize, const Controls& initial)
{
    sampleRate = newSampleRate;
    preparedBlockSize = juce::jmax (1, maximumBlockSize);
    controls = initial;

    modeEq.prepare (sampleRate, preparedBlockSize);
    monoBass.prepare (sampleRate, preparedBlockSize);
    revive.prepare (sampleRate, preparedBlockSize);
    tube.prepare (sampleRate, preparedBlockSize);
    glue.prepare (sampleRate, preparedBlockSize);
    limiter.setEnabled (controls.limiter);
    limiter.setTruePeak (controls.truePeak);
    limiter.prepare (sampleRate, preparedBlockSize);
    dryOversampler.initProcessing ((size_t) preparedBlockSize);
    dryRunning = false;

    const int lookahead = limiter.getLookahead();
    latency = tube.getLatencyInSamples() + lookahead;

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

    inputGainSmoother.setCurrentAndTargetValue (Db::toGain (controls.inputDb));
    outputGainSmoother.setCurrentAndTargetValue (Db::toGain (controls.outputDb));
    mixSmoother.setCurrentAndTargetValue (controls.mix * 0.01f);
    biasSmoother.setCurrentAndTargetValue (controls.bias * 0.01f);
    // Start where the settings are, so playback with constant settings has no fade-in (and
    // sounds the same at every block size, which a block-rate fade would not). A finished
    // analysis result survives prepare and is in force from the first sample: a bounce after
    // listening, or a render that listened first, starts with the automatic values.
    // After listening to a song, its trim is the forecast's own, not the last one playback
    // moved to: the whole song has been heard.
    const bool kel = controls.kel, kelauto = controls.kelauto;
    goals = goalsFor (juce::jlimit (0, numTargetModes - 1, controls.mode), controls.kel);
    analyzer.settle (loudness, goals);
    const auto& result = analyzer.getResult();
    const bool autoActive = kel && kelauto && result.isRemastered();
    driveSmoother.setCurrentAndTargetValue (autoActive ? result.autoDrive : controls.drive);
    warmthSmoother.setCurrentAndTargetValue (0.01f * (autoActive ? result.autoWarmth : controls.warmth));
    trimSmoother.setCurrentAndTargetValue (autoActive ? result.autoTrimDb
                                                      : targetModeTable[(size_t) juce::jlimit (0, numTargetModes - 1, controls.mode)].trimDb);
    const auto analysis = analysisTargets (kel, kelauto, autoActive);
    dehissSmoother.setCurrentAndTargetValue (analysis.dehiss);
    reviveSmoother.setCurrentAndTargetValue (analysis.revive);

    appliedModeIndex = -1;
    controlInterval = controlIntervalFor (sampleRate);
    samplesUntilControlTick = 0;

    analyzer.prepare (sampleRate, (int) std::lround (3.0 * sampleRate));
    // A kept match is in force from the first sample, as the analysis result is.
    if (! matcher.prepare (sampleRate, (int) std::lround (3.0 * sampleRate)))
        matchMid = matchSide = {};
    matchStage.prepare (sampleRate);
    appliedMatch = kel ? juce::jlimit (0.0f, 1.0f, controls.match * 0.01f) : 0.0f;
    MatchEqDesign::Gains mid, side;
    for (int s = 0; s < MatchEqDesign::sections; ++s)
    {
        mid[(size_t) s] = appliedMatch * matchMid[(size_t) s];
        side[(size_t) s] = appliedMatch * matchSide[(size_t) s];
    }
    matchStage.setTarget (mid, side);
    matchStage.reset();
    loudness.prepare (sampleRate, preparedBlockSize);
    meters.prepare (sampleRate);
    report.meters = meters.readings();
    match.prepare (sampleRate);
    compareRamp.reset ((int) (0.03 * sampleRate));
    compareRamp.setCurrentAndTargetValue (controls.compare ? 1.0f : 0.0f);
    matchGain.reset ((int) (0.1 * sampleRate));
    matchGain.setCurrentAndTargetValue (1.0f);
}

void MasteringChain::setReference (std::optional<ReferenceFingerprint> reference)
{
    referenceLufs = reference ? reference->integratedLufs : std::numeric_limits<float>::quiet_NaN();
    referenceTruePeakDb = reference ? reference->truePeakDbtp : std::numeric_limits<float>::quiet_NaN();
    matcher.setReference (std::move (reference));
}

TargetMode MasteringChain::goalsFor (int modeIndex, bool kel) const noexcept
{
    auto g = targetModeTable[(size_t) modeIndex];
    const float lufs = referenceLufs.load (std::memory_order_relaxed), peak = referenceTruePeakDb.load (std::memory_order_relaxed);
    if (kel && std::isfinite (lufs))
    {
        g.loudnessTargetLufs = lufs;
        if (std::isfinite (peak))
            g.peakTargetDb = std::min (g.peakTargetDb, peak);
    }
    return g;
}

void MasteringChain::setTargetMode (int index) noexcept
{
    appliedModeIndex = index;
    ++report.targetModeSetups;
    const auto& mode = targetModeTable[(size_t) index];
    modeEq.setMode (mode);
    limiter.setCeiling (Db::toGain (mode.peakTargetDb - 0.5f));
    report.limiterCeiling = limiter.getCeiling();
}

void MasteringChain::performRelisten() noexcept
{
    analyzer.relisten (loudness);
    matcher.startAgain();
}

MasteringChain::AnalysisTargets MasteringChain::analysisTargets (bool kel, bool kelauto, bool autoActive) const noexcept
{
    const auto automaticOr = [&] (float automatic, float manual) {
        if (! kel) return 0.0f;
        if (autoActive) return automatic;
        return kelauto ? 0.0f : manual;
    };
    const auto& result = analyzer.getResult();
    return { 0.01f * automaticOr (result.autoDehiss, controls.dehiss),
             0.01f * automaticOr (result.autoRevive, controls.revive) };
}

int MasteringChain::controlIntervalFor (double rate) noexcept
{
    // 512 samples at 44.1 and 48 kHz, doubling or halving with the rate, so hosts' usual
    // power-of-two blocks fall on the grid.
    const int octaves = juce::jlimit (-4, 3, juce::roundToInt (std::log2 (rate / 48000.0)));
    return octaves >= 0 ? 512 << octaves : 512 >> -octaves;
}

const MasteringChain::Report& MasteringChain::process (juce::AudioBuffer<float>& buffer, int numChannels,
                                                       const Controls& blockControls) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    controls = blockControls;
    report.inputPeak = report.outputPeak = 0.0f;
    report.glueGainReductionDb = 0.0f;
    limiterGainSum = 0.0;

    const int C = juce::jlimit (0, 2, std::min (numChannels, buffer.getNumChannels()));
    const int numSamples = buffer.getNumSamples();
    report.repairedInputSamples = 0;
    report.blockSamples = numSamples;
    for (int c = 0; c < C; ++c)
        report.repairedInputSamples += InputGuard::clean (buffer.getWritePointer (c), numSamples);

    if (controls.resetMeters)
        meters.reset();

    if (C > 0 && numSamples > 0 && preparedBlockSize > 0)
    {
        handleSwitches();

        // The analysis runs unless KEL AI is off, an offline render holds its result or the
        // host's transport is stopped. A block that was mostly damaged is not listened to: the
        // analysis hears the song around a long burst instead of a dropout, and its clock runs
        // on. A few damaged samples are heard as the silence they became.
        const bool analysisRuns = controls.kel && ! controls.holdAnalysis && ! controls.transportStopped;
        const bool damaged = 2 * report.repairedInputSamples >= C * report.blockSamples;

        // Stretches end at control ticks, at the analysis window's end, at the first sample of
        // music and after at most the prepared block size (the oversamplers, delay lines and
        // scratch buffers are sized for it).
        for (int start = 0; start < numSamples;)
        {
            int length = juce::jmin (preparedBlockSize, numSamples - start);

            if (analysisRuns && analyzer.isAwaitingMusic())
            {
                const ConstStereoView rest { buffer.getReadPointer (0, start),
                                             C == 2 ? buffer.getReadPointer (1, start) : nullptr, length };
                const int firstMusic = ListenAnalyzer::firstMusicSample (rest);
                if (firstMusic == 0)
                {
                    analyzer.hearMusic();
                    samplesUntilControlTick = 0;
                }
                else
                {
                    length = firstMusic;
                }
            }

            setTargets();
            if (samplesUntilControlTick == 0)
            {
                stepBlockRateControls();
                samplesUntilControlTick = controlInterval;
            }

            const bool counts = analysisRuns && ! analyzer.isAwaitingMusic();
            length = juce::jmin (length, samplesUntilControlTick);
            if (counts)
                length = juce::jmin (length, analyzer.samplesUntilWindowEnd());

            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), C, start, length);
            processStretch (part, C, counts && ! damaged, counts, start);
            samplesUntilControlTick -= length;
            start += length;
        }
    }

    report.limiterGainReductionDb = numSamples > 0 ? std::min (0.0f, Db::fromGain ((float) (limiterGainSum / numSamples))) : 0.0f;
    report.analysis = analyzer.getResult();
    report.meters = meters.readings();
    report.compareMatchDb = match.gainDb();
    report.comparing = compareRamp.getCurrentValue() > 0.0f;
    return report;
}

void MasteringChain::handleSwitches() noexcept
{
    // A relisten request while the analysis is switched off is dropped: there is nothing to
    // restart, and the state stays Idle.
    const bool kel = controls.kel;
    if (controls.relisten && kel && lastKel)
        performRelisten();

    if (kel != lastKel)
    {
        lastKel = kel;
        if (kel)
            performRelisten();
        else
            analyzer.stop();
    }
}

void MasteringChain::setTargets() noexcept
{
    const int modeIndex = juce::jlimit (0, numTargetModes - 1, controls.mode);
    const bool kel = controls.kel;
    const bool kelauto = controls.kelauto;
    const auto& analysis = analyzer.getResult();
    const bool autoActive = kel && kelauto && analysis.isRemastered();

    const bool newMode = modeIndex != appliedModeIndex;
    if (newMode)
        setTargetMode (modeIndex);
    const auto& mode = targetModeTable[(size_t) modeIndex];
    // A reference's goals replace the target's while KEL AI listens; the ceiling follows them.
    const auto wanted = goalsFor (modeIndex, kel);
    if (newMode || wanted.peakTargetDb != goals.peakTargetDb || wanted.loudnessTargetLufs != goals.loudnessTargetLufs)
    {
        goals = wanted;
        limiter.setCeiling (Db::toGain (goals.peakTargetDb - 0.5f));
        report.limiterCeiling = limiter.getCeiling();
    }

    // Smoother targets; automatic values replace the knobs once the analysis has a result.
    bypassRamp.setTargetValue (controls.bypassed ? 1.0f : 0.0f);
    inputGainSmoother.setTargetValue (Db::toGain (controls.inputDb));
    outputGainSmoother.setTargetValue (Db::toGain (controls.outputDb));
    mixSmoother.setTargetValue (controls.mix * 0.01f);
    driveSmoother.setTargetValue (autoActive ? analysis.autoDrive : controls.drive);
    warmthSmoother.setTargetValue (0.01f * (autoActive ? analysis.autoWarmth : controls.warmth));
    biasSmoother.setTargetValue (0.01f * controls.bias);
    const auto amounts = analysisTargets (kel, kelauto, autoActive);
    dehissSmoother.setTargetValue (amounts.dehiss);
    reviveSmoother.setTargetValue (amounts.revive);
    trimSmoother.setTargetValue (autoActive ? analysis.autoTrimDb : mode.trimDb);

    // The match's gains when a new design is out or MATCH moved; flat while KEL AI is off.
    const float amount = kel ? juce::jlimit (0.0f, 1.0f, controls.match * 0.01f) : 0.0f;
    if (matcher.takeGains (matchMid, matchSide) || amount != appliedMatch)
    {
        appliedMatch = amount;
        MatchEqDesign::Gains mid, side;
        for (int s = 0; s < MatchEqDesign::sections; ++s)
        {
            mid[(size_t) s] = amount * matchMid[(size_t) s];
            side[(size_t) s] = amount * matchSide[(size_t) s];
        }
        matchStage.setTarget (mid, side);
    }

    stretch.modeIndex = modeIndex;
    stretch.kel = kel;
    stretch.autoActive = autoActive;
    stretch.sectionLevelDb = analysis.sectionLevelDb;
}

void MasteringChain::stepBlockRateControls() noexcept
{
    const int N = controlInterval;
    stretch.warmth = warmthSmoother.skip (N);
    stretch.drive = driveSmoother.skip (N);
    stretch.bias = biasSmoother.skip (N);
    stretch.dehiss = dehissSmoother.skip (N);
    stretch.revive = reviveSmoother.skip (N);
    stretch.trimDb = trimSmoother.skip (N);

    report.controls = { stretch.drive, stretch.warmth, stretch.bias, stretch.dehiss, stretch.revive, stretch.trimDb, stretch.autoActive };

    tube.updateWarmthIfMoved (stretch.warmth, ! warmthSmoother.isSmoothing());
    deHiss.updateShelfIfMoved (stretch.dehiss, ! dehissSmoother.isSmoothing());
    tube.updateTubeConstants (stretch.drive, stretch.bias);
}

void MasteringChain::processStretch (juce::AudioBuffer<float>& buffer, int C, bool listen, bool countForAnalysis, int offset)
{
    const int N = buffer.getNumSamples();
    float* first = buffer.getWritePointer (0);
    float* last = buffer.getWritePointer (C - 1);
    const StereoView view { first, C == 2 ? last : nullptr, N };
    const ConstStereoView input { first, C == 2 ? last : nullptr, N };
    const auto& mode = goals;
    const bool kel = stretch.kel;
    const float h = stretch.dehiss, r = stretch.revive;

    // Input delayed by the full latency, for bypass.
    for (int c = 0; c < C; ++c)
        bypassDelay.process (c, buffer.getReadPointer (c), bypassDryBuffer.getWritePointer (c), N);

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

    report.inputPeak = std::max (report.inputPeak, peakOf (buffer, C, N));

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
        if (listen)
            analyzer.measure (input);
        if (h > 0.001f)
            deHiss.process (view, { h, stretch.autoActive, analyzer.getNoiseFloor() });
    }

    tube.process (view);
    modeEq.process (view);

    // The reference match hears KEL AI's windows here, before it acts on them.
    const bool matching = kel && matcher.hasReference();
    if (matching && listen)
        matcher.hear (first, C == 2 ? last : nullptr, N);
    matchStage.process (first, C == 2 ? last : nullptr, N);

    glue.setSettings (GlueCompressor::settingsFor (mode.glueThresholdDb, mode.glueRatio, stretch.autoActive,
                                                   stretch.sectionLevelDb, r));
    report.glueGainReductionDb = std::min (report.glueGainReductionDb, glue.process (view));

    if (mode.monoBass && C == 2)
        monoBass.process (view);

    if (kel && r > 0.001f)
        revive.process (view, r);
    const bool loopListens = kel && listen;
    if (loopListens)
        loudness.hearBeforeTrim (input);

    const float trimDb = stretch.trimDb + controls.loudnessCorrectionDb;
    buffer.applyGain (0, N, Db::toGain (trimDb));

    limiter.setEnabled (controls.limiter);
    limiter.setTruePeak (controls.truePeak);
    limiter.process (view);
    limiterGainSum += limiter.takeGainSum();
    if (loopListens)
        loudness.hearMaster (input, trimDb, Db::fromGain (limiter.getCeiling()));

    if (kel && countForAnalysis && analyzer.finishBlock (N, loudness, mode) && matching)
        matcher.endWindow (analyzer.lastWindowLevelDb());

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

    report.outputPeak = std::max (report.outputPeak, outputPeak);

    // The meters hear the master as the host receives it, and the original aligned with it.
    meters.measure ({ bypassDryBuffer.getReadPointer (0), C == 2 ? bypassDryBuffer.getReadPointer (1) : nullptr, N },
                    { first, C == 2 ? last : nullptr, N });
    compareWithOriginal (buffer, C, offset);
}
