// The block routine as the host calls it: parameters in, the chain run, its report out.
#include "KelvaneProcessor.h"

namespace
{
    // The shown peak falls to 85% of its last value each block unless the new peak is higher. For
    // example, 1.0 falls to 0.85, then 0.7225. Because the decay is per block, its speed in
    // seconds depends on the host's block size.
    constexpr float peakDecayPerBlock = 0.85f;

    void publishPeak (std::atomic<float>& meter, float peak) noexcept
    {
        meter.store (juce::jmax (meter.load (std::memory_order_relaxed) * peakDecayPerBlock, peak),
                     std::memory_order_relaxed);
    }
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
    // Channels past the second are left untouched.
    const int numChannels = juce::jmin (buffer.getNumChannels(), 2);
    // When nothing can be processed, the buffer passes through as it came and no report is
    // published.
    if (numChannels == 0 || buffer.getNumSamples() == 0 || ! chain.isPrepared())
        return;

    auto controls = readControls();
    controls.bypassed = bypassed;
    // exchange reads and clears the request in one step, so each request reaches exactly one
    // block.
    controls.relisten = relistenRequested.exchange (false);
    controls.resetMeters = meterResetRequested.exchange (false);
    controls.loudnessCorrectionDb = offlineLoudnessCorrectionDb.load (std::memory_order_relaxed);
    controls.holdAnalysis = offlineHoldAnalysis.load (std::memory_order_relaxed);
    controls.transportStopped = hostTransportStopped();
    // An offline render always gets the master, even while COMPARE is on.
    controls.compare = compareRequested.load (std::memory_order_relaxed) && ! isNonRealtime();
    // Null when no offline comparison buffer is set.
    controls.comparisonOut = offlineComparison.load (std::memory_order_relaxed);
    publish (chain.process (buffer, numChannels, controls));
}

bool KelvaneProcessor::hostTransportStopped() noexcept
{
    // Without a play head or a position, the transport counts as running, so the analysis keeps
    // listening.
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return false;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return false;
    // Once the host has been seen playing, any later stop counts as stopped, even in a host
    // without tempo or position.
    if (position->getIsPlaying())
    {
        hostHasPlayed = true;
        return false;
    }
    // A host without a transport says "not playing" and nothing more (no tempo, no musical
    // position, never playing): the analysis listens always there.
    return hostHasPlayed || position->getBpm().hasValue() || position->getPpqPosition().hasValue();
}

void KelvaneProcessor::publish (const MasteringChain::Report& report) noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    publishPeak (telemetry.inputPeak, report.inputPeak);
    publishPeak (telemetry.outputPeak, report.outputPeak);
    telemetry.glueGainReductionDb.store (report.glueGainReductionDb, relaxed);
    telemetry.limiterGainReductionDb.store (report.limiterGainReductionDb, relaxed);

    const auto& r = report.analysis;
    telemetry.crestDb.store (r.crestDb, relaxed);
    telemetry.hissDb.store (r.hissDb, relaxed);
    telemetry.sectionLevelDb.store (r.sectionLevelDb, relaxed);
    telemetry.autoDehiss.store (r.autoDehiss, relaxed);
    telemetry.autoRevive.store (r.autoRevive, relaxed);
    telemetry.autoDrive.store (r.autoDrive, relaxed);
    telemetry.autoWarmth.store (r.autoWarmth, relaxed);
    telemetry.autoTrimDb.store (r.autoTrimDb, relaxed);
    telemetry.forecastLufs.store (r.forecastLufs, relaxed);
    telemetry.limitingLu.store (r.limitingLu, relaxed);
    telemetry.heldLu.store (r.heldLu, relaxed);
    // The enums are stored as their ints for the editor to cast back.
    telemetry.heldBy.store ((int) r.held, relaxed);
    telemetry.listenState.store ((int) r.state, relaxed);

    const auto& m = report.meters;
    telemetry.momentaryLufs.store (m.momentaryLufs, relaxed);
    telemetry.shortTermLufs.store (m.shortTermLufs, relaxed);
    telemetry.integratedLufs.store (m.integratedLufs, relaxed);
    telemetry.rangeLu.store (m.rangeLu, relaxed);
    // Index 0 is the left channel and index 1 the right.
    telemetry.truePeakLeftDb.store (m.truePeakDb[0], relaxed);
    telemetry.truePeakRightDb.store (m.truePeakDb[1], relaxed);
    telemetry.originalIntegratedLufs.store (m.originalIntegratedLufs, relaxed);
    telemetry.originalShortTermLufs.store (m.originalShortTermLufs, relaxed);
    telemetry.meterChannels.store (m.channels, relaxed);
    telemetry.compareMatchDb.store (report.compareMatchDb, relaxed);
    telemetry.comparing.store (report.comparing, relaxed);
}
