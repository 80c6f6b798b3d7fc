#include "Bs1770Meter.h"
#include "CpuClones.h"

#include <algorithm>

void Bs1770Meter::prepare (double sampleRate) noexcept
{
    weighting = KWeighting::forRate (sampleRate);
    samplesPerStep = std::max (1, (int) ((sampleRate + 5.0) / 10.0));
    state.fill ({});
    sum.fill (0.0);
    samplesInStep = 0;
    newest = 0;
    for (auto& p : programme)
    {
        p.stepEnergy.fill (0.0);
        p.momentaryEnergy = p.shortTermEnergy = 0.0;
    }
    resetGated();
}

void Bs1770Meter::resetGated() noexcept
{
    // Gating blocks and short-term values that reach back before the reset are not taken: the
    // first block is the first four whole steps after it.
    stepsSinceReset = samplesInStep > 0 ? -1 : 0;
    for (auto& p : programme)
    {
        p.blocks.clear();
        p.shortTerms.clear();
        summarise (p);
    }
}

void Bs1770Meter::summarise (Programme& p) noexcept
{
    p.integratedLufs = p.blocks.gatedMeanLufs (-10.0);
    p.rangeLu = p.shortTerms.rangeLu();
}

void Bs1770Meter::process (const float* const (&channels)[programmes][channelsPerProgramme], int numSamples) noexcept
{
    // Absent channels read silence in chunks, so the filter loop has no branches.
    static constexpr int chunk = 256;
    static const std::array<float, chunk> silence {};

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min ({ chunk, numSamples - done, samplesPerStep - samplesInStep });
        const float* lane[lanes];
        for (int p = 0; p < programmes; ++p)
            for (int c = 0; c < channelsPerProgramme; ++c)
                lane[p * channelsPerProgramme + c] = channels[p][c] != nullptr ? channels[p][c] + done : silence.data();

        filterAndSum (lane, n);
        done += n;
        samplesInStep += n;
        if (samplesInStep == samplesPerStep)
            finishStep();
    }
}

KELVANE_AVX2_FMA_CLONES
void Bs1770Meter::filterAndSum (const float* const* lane, int numSamples) noexcept
{
    kWeightAndSum<lanes> (weighting, state, lane, numSamples, sum.data());
}

void Bs1770Meter::finishStep() noexcept
{
    newest = (newest + 1) % shortTermSteps;
    ++stepsSinceReset;

    for (int p = 0; p < programmes; ++p)
    {
        auto& prog = programme[(size_t) p];
        double energy = 0.0;
        for (int c = 0; c < channelsPerProgramme; ++c)
            energy += sum[(size_t) (p * channelsPerProgramme + c)];
        prog.stepEnergy[(size_t) newest] = energy / samplesPerStep;

        double momentary = 0.0, shortTerm = 0.0;
        for (int k = 0; k < shortTermSteps; ++k)
        {
            const double e = prog.stepEnergy[(size_t) ((newest - k + shortTermSteps) % shortTermSteps)];
            shortTerm += e;
            if (k < momentarySteps)
                momentary += e;
        }
        prog.momentaryEnergy = momentary / momentarySteps;
        prog.shortTermEnergy = shortTerm / shortTermSteps;

        // A gating block is a full 400 ms, a short-term value for the range a full 3 s, both
        // heard since the last reset.
        if (stepsSinceReset >= momentarySteps)
            prog.blocks.add (prog.momentaryEnergy);
        if (stepsSinceReset >= shortTermSteps)
            prog.shortTerms.add (prog.shortTermEnergy);
        summarise (prog);
    }

    sum.fill (0.0);
    samplesInStep = 0;
}

Bs1770Meter::Loudness Bs1770Meter::loudness (int p) const noexcept
{
    const auto& prog = programme[(size_t) p];
    return { LoudnessDistribution::lufsOf (prog.momentaryEnergy), LoudnessDistribution::lufsOf (prog.shortTermEnergy),
             prog.integratedLufs, prog.rangeLu };
}
