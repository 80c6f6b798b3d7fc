#pragma once

#include "mastering/ListenState.h"

#include <atomic>
#include <limits>

// Values the audio thread publishes for the editor. Each field is an independent 32-bit
// atomic: a reader may see fields written by different blocks, and no lock is involved.

struct ProcessorTelemetry
{
    std::atomic<float> inputPeak { 0.0f };            // linear, after input gain, decays 0.85 per block
    std::atomic<float> outputPeak { 0.0f };           // linear, final output
    std::atomic<float> glueGainReductionDb { 0.0f };  // <= 0, floored at -100
    std::atomic<float> limiterGainReductionDb { 0.0f };  // <= 0, the block's mean gain
    std::atomic<float> crestDb { 0.0f };
    std::atomic<float> hissDb { -30.0f };
    std::atomic<int> listenState { (int) ListenState::Idle };
    std::atomic<float> autoDehiss { 0.0f };           // units of the dehiss knob, 0 … 100
    std::atomic<float> autoRevive { 0.0f };           // units of the revive knob, 0 … 100
    std::atomic<float> autoDrive { 3.0f };            // units of the drive knob, 1.5 … 3.5
    std::atomic<float> autoWarmth { 50.0f };          // units of the warmth knob, 40 … 50
    std::atomic<float> sectionLevelDb { -14.0f };     // dB RMS of the last accepted window
    std::atomic<float> autoTrimDb { 0.0f };           // -24 … +24 dB
    // Where the trim leads (see ListenAnalyzer::Result): the song's forecast loudness, the
    // loudest section's limiting, and how far under the goal the budget or the trim's range
    // holds it (0 when it is not held).
    std::atomic<float> forecastLufs { -70.0f }, limitingLu { 0.0f }, heldLu { 0.0f };
    std::atomic<int> heldBy { 0 };                    // TrimForecast::Held

    // The master's meters (-inf until there is a value) and the original's loudness beside them.
    static constexpr float none = -std::numeric_limits<float>::infinity();
    std::atomic<float> momentaryLufs { none }, shortTermLufs { none }, integratedLufs { none };
    std::atomic<float> rangeLu { none };
    std::atomic<float> truePeakLeftDb { none }, truePeakRightDb { none };
    std::atomic<float> originalIntegratedLufs { none }, originalShortTermLufs { none };
    std::atomic<int> meterChannels { 2 };

    // The level-matched comparison: the gain that matches the original to the master, and
    // whether the output is (partly) the original now.
    std::atomic<float> compareMatchDb { 0.0f };
    std::atomic<bool> comparing { false };

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<int>::is_always_lock_free
                   && std::atomic<bool>::is_always_lock_free);
};
