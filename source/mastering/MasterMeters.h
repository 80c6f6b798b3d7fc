#pragma once

#include "dsp/Bs1770Meter.h"
#include "dsp/StereoView.h"
#include "dsp/TruePeakMeter.h"

// The meters a master is delivered against, always running: the loudness of the master as
// the host receives it (momentary, short-term, integrated, range) and its true-peak maximum
// per channel, with the original input's loudness measured in step beside it, so the gain of
// the master reads at a glance. Integrated values, the range and the true peak hold since the
// last reset. Fixed memory for any length of audio; no allocation, no lock.
class MasterMeters
{
public:
    struct Readings
    {
        // The master. Loudness in LUFS and true peak in dBTP are -inf until there is a value.
        float momentaryLufs, shortTermLufs, integratedLufs, rangeLu;   // range -inf until one exists
        float truePeakDb[2];
        // The original input as the host sent it.
        float originalIntegratedLufs, originalShortTermLufs;
        int channels;
    };

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // The original and the master of the same stretch, aligned.
    void measure (ConstStereoView original, ConstStereoView master) noexcept;

    const Readings& readings() const noexcept { return current; }

private:
    Bs1770Meter loudness;
    TruePeakMeter truePeak;
    Readings current {};
};
