#include "Bs1770Meter.h"
#include "CpuClones.h"

#include <algorithm>

void Bs1770Meter::prepare (double sampleRate) noexcept
{
    weighting = KWeighting::forRate (sampleRate);
    samplesPerStep = std::max (1, (int) ((sampleRate + 5.0) / 10.0));
    shelfState1.fill (0.0);
    shelfState2.fill (0.0);
    highPassState1.fill (0.0);
    highPassState2.fill (0.0);
    sum.fill (0.0);
    samplesInStep = 0;
    stepsSincePrepare = 0;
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

KELVANE_AVX2_CLONES
void Bs1770Meter::filterAndSum (const float* const* lane, int numSamples) noexcept
{
    const auto& s = weighting.shelf;
    const auto& h = weighting.highPass;
    // Four lanes side by side, so the compiler keeps each filter's state in one vector.
    double s1[lanes], s2[lanes], h1[lanes], h2[lanes], acc[lanes];
    for (int l = 0; l < lanes; ++l)
    {
        s1[l] = shelfState1[(size_t) l]; s2[l] = shelfState2[(size_t) l];
        h1[l] = highPassState1[(size_t) l]; h2[l] = highPassState2[(size_t) l];
        acc[l] = sum[(size_t) l];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        double x[lanes];
        for (int l = 0; l < lanes; ++l)
            x[l] = (double) lane[l][i];
        for (int l = 0; l < lanes; ++l)
        {
            const double y = s.b0 * x[l] + s1[l];
            s1[l] = s.b1 * x[l] - s.a1 * y + s2[l];
            s2[l] = s.b2 * x[l] - s.a2 * y;
            const double z = h.b0 * y + h1[l];
            h1[l] = h.b1 * y - h.a1 * z + h2[l];
            h2[l] = h.b2 * y - h.a2 * z;
            acc[l] += z * z;
        }
    }

    for (int l = 0; l < lanes; ++l)
    {
        shelfState1[(size_t) l] = s1[l]; shelfState2[(size_t) l] = s2[l];
        highPassState1[(size_t) l] = h1[l]; highPassState2[(size_t) l] = h2[l];
        sum[(size_t) l] = acc[l];
    }
}

void Bs1770Meter::finishStep() noexcept
{
    newest = (newest + 1) % shortTermSteps;
    ++stepsSincePrepare;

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

        // A gating block is a full 400 ms, a short-term value for the range a full 3 s.
        if (stepsSincePrepare >= momentarySteps)
            prog.blocks.add (prog.momentaryEnergy);
        if (stepsSincePrepare >= shortTermSteps)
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
