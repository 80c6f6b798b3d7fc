#pragma once

#include "dsp/TruePeakMeter.h"

#include <ebur128.h>

#include <memory>
#include <vector>

// Integrated loudness, loudness range and true peak after EBU R 128 (libebur128), plus the
// sample peak, fed a block at a time. libebur128's true-peak resampler costs three times its
// loudness measurement; where the true peak is only informative (the input's), the chain's own
// 4x meter (the same BS.1770 method, vectorised) can stand in for it.
class LoudnessMeter
{
public:
    enum class TruePeakBy { libebur128, chainMeter };
    LoudnessMeter (int channels, double sampleRate, TruePeakBy truePeakBy = TruePeakBy::libebur128);

    void add (const float* const* channelData, int numSamples);

    struct Result
    {
        double integratedLufs, loudnessRangeLu, truePeakDbtp, samplePeakDbfs;   // -inf when silent
    };
    Result result() const;

    // The integrated loudness of several programmes measured as one (their gating blocks
    // together), as an album is measured.
    static double jointIntegratedLufs (const std::vector<const LoudnessMeter*>& meters);

private:
    struct Free { void operator() (ebur128_state* s) const { ebur128_destroy (&s); } };
    std::unique_ptr<ebur128_state, Free> state;
    int channels;
    TruePeakBy truePeakBy;
    TruePeakMeter ownTruePeak;
    std::vector<float> interleaved;
    float samplePeak = 0.0f;
};
