#pragma once

#include <ebur128.h>

#include <memory>
#include <vector>

// Integrated loudness, loudness range and true peak after EBU R 128 (libebur128), plus the
// sample peak, fed a block at a time.
class LoudnessMeter
{
public:
    LoudnessMeter (int channels, double sampleRate);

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
    std::vector<float> interleaved;
    float samplePeak = 0.0f;
};
