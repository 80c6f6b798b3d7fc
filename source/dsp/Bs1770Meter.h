#pragma once

#include "KWeightedSum.h"
#include "LoudnessDistribution.h"

#include <array>

// ITU-R BS.1770-4 / EBU R 128 loudness of two programmes of up to two channels each, measured
// in step (the four channels share one pass through the K-weighting filters, which is what
// makes metering both cheap): momentary (400 ms), short-term (3 s), integrated (gated) and
// the loudness range of EBU Tech 3342.
//
// Energy is gathered in 100 ms steps, as libebur128 and most meters do: momentary and
// short-term values change, and a gating block (400 ms, 75 % overlap) and a short-term value
// for the range are taken, at the end of each step. The results depend only on the samples,
// never on how they are split into blocks. Fixed memory; no allocation after construction.
class Bs1770Meter
{
public:
    static constexpr int programmes = 2;
    static constexpr int channelsPerProgramme = 2;

    struct Loudness
    {
        double momentaryLufs, shortTermLufs, integratedLufs, rangeLu;   // -inf while silent; range 0
    };

    void prepare (double sampleRate) noexcept;

    // Starts integrated loudness and range again, from the audio after the reset only: blocks
    // and short-term values that reach back before it are left out. Momentary and short-term
    // carry on.
    void resetGated() noexcept;

    // channels[p][c] is channel c of programme p; a null pointer is a channel that is not there.
    void process (const float* const (&channels)[programmes][channelsPerProgramme], int numSamples) noexcept;

    Loudness loudness (int programme) const noexcept;
    // A range needs a short-term value (three seconds heard since the reset).
    bool hasRange (int programme) const noexcept { return ! this->programme[(size_t) programme].shortTerms.isEmpty(); }

private:
    static constexpr int lanes = programmes * channelsPerProgramme;
    static constexpr int shortTermSteps = 30;   // 100 ms steps in 3 s
    static constexpr int momentarySteps = 4;

    void filterAndSum (const float* const* lane, int numSamples) noexcept;
    void finishStep() noexcept;

    KWeighting weighting {};
    std::array<KWeightedLane, lanes> state {};
    std::array<double, lanes> sum {};

    int samplesPerStep = 4800, samplesInStep = 0;
    // Whole steps heard since prepare() or resetGated(); a step under way at a reset is not
    // one (it holds audio from before the reset), so the count starts at -1 then.
    long long stepsSinceReset = 0;

    struct Programme
    {
        std::array<double, shortTermSteps> stepEnergy {};   // a ring, newest at `newest`
        double momentaryEnergy = 0.0, shortTermEnergy = 0.0;
        LoudnessDistribution blocks, shortTerms;
        double integratedLufs = 0.0, rangeLu = 0.0;   // worked out when a step ends
    };
    static void summarise (Programme& p) noexcept;
    std::array<Programme, programmes> programme;
    int newest = 0;
};
