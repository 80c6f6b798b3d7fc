#pragma once

#include "dsp/StereoView.h"

// Gentle stereo-linked bus compressor: mean-square detector (30 ms), 4 dB soft knee,
// 15 ms attack and 160 ms release on the linear gain. Detects the first and last channel.
class GlueCompressor
{
public:
    struct Settings { float thresholdDb; float ratio; };

    // The target's own settings, or with the automatic values applied: 2 dB above the loudest
    // section's level, and a ratio relaxed toward 1 as revive (0…1) rises.
    static Settings settingsFor (float targetThresholdDb, float targetRatio,
                                 bool automatic, float sectionLevelDb, float reviveAmount) noexcept
    {
        if (! automatic)
            return { targetThresholdDb, targetRatio };
        return { sectionLevelDb + 2.0f, 1.0f + (targetRatio - 1.0f) * (1.0f - reviveAmount) };
    }

    // Gain in dB of the static curve for a detector level this far over the threshold.
    static float gainForOverDb (float overDb, float slope) noexcept
    {
        if (overDb > 2.0f)
            return slope * overDb;
        if (overDb > -2.0f)
            return slope * (overDb + 2.0f) * (overDb + 2.0f) * 0.125f;
        return 0.0f;
    }

    void prepare (double sampleRate, int maximumBlockSize) noexcept;
    void reset() noexcept;
    void setSettings (Settings settings) noexcept;

    // In place. Returns the block's deepest gain reduction in dB
    // (<= 0, floored at -100; 0 for an empty block).
    float process (StereoView block) noexcept;

    float getGain() const noexcept { return gain; }

private:
    float thresholdDb = -10.0f, slope = 1.0f / 1.5f - 1.0f;
    float detectorCoeff = 0.999f, attackCoeff = 0.99f, releaseCoeff = 0.999f;
    float detector = 0.0f, gain = 1.0f;
};
