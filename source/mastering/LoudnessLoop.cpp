#include "LoudnessLoop.h"
#include "dsp/CpuClones.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Built without fused multiply-adds: these sums decide the trim, so every processor must
    // reach the same bits.
    KELVANE_AVX2_CLONES
    void weighAndSum (const KWeighting& weighting, std::array<KWeightedLane, 4>& state,
                      const float* const* lane, int numSamples, double* sums) noexcept
    {
        kWeightAndSum<4> (weighting, state, lane, numSamples, sums);
    }
}

void LoudnessLoop::prepare (double sampleRate, int maximumBlockSize)
{
    weighting = KWeighting::forRate (sampleRate);
    samplesPerStep = std::max (1, (int) ((sampleRate + 5.0) / 10.0));
    const auto size = (size_t) std::max (1, maximumBlockSize);
    beforeFirst.assign (size, 0.0f);
    beforeLast.assign (size, 0.0f);
    silence.assign (size, 0.0f);
    startBlocksAgain();
}

void LoudnessLoop::clear() noexcept
{
    startBlocksAgain();
    trimForecast.clear();
}

void LoudnessLoop::startBlocksAgain() noexcept
{
    lanes.fill ({});
    beforeSamples = 0;
    samplesInStep = 0;
    current = {};
    stepsHeard = 0;
}

void LoudnessLoop::hearBeforeTrim (ConstStereoView music) noexcept
{
    const int n = std::min (music.numSamples, (int) beforeFirst.size());
    std::copy (music.left, music.left + n, beforeFirst.begin());
    if (music.right != nullptr)
        std::copy (music.right, music.right + n, beforeLast.begin());
    beforeSamples = n;
}

void LoudnessLoop::hearMaster (ConstStereoView master, float gainDb, float ceilingDb) noexcept
{
    const int numSamples = std::min (master.numSamples, beforeSamples);
    const bool stereo = master.right != nullptr;
    const double gain = std::pow (10.0, gainDb / 10.0);   // an energy ratio

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (numSamples - done, samplesPerStep - samplesInStep);
        // A mono channel counts once, as BS.1770 counts a single channel.
        const float* lane[4] = { beforeFirst.data() + done, stereo ? beforeLast.data() + done : silence.data(),
                                 master.left + done, stereo ? master.right + done : silence.data() };
        double sums[4] = {};
        weighAndSum (weighting, lanes, lane, n, sums);
        current.beforeTrim += sums[0] + sums[1];
        current.beforeLimiter += gain * (sums[0] + sums[1]);
        current.afterLimiter += sums[2] + sums[3];
        for (int l = 0; l < 2; ++l)
            for (int i = 0; i < n; ++i)
                current.peak = std::max (current.peak, (double) std::abs (lane[l][i]));

        done += n;
        samplesInStep += n;
        if (samplesInStep == samplesPerStep)
            finishStep (ceilingDb);
    }
    beforeSamples = 0;
}

void LoudnessLoop::finishStep (double ceilingDb) noexcept
{
    std::rotate (recent.begin(), recent.begin() + 1, recent.end());
    recent.back() = { current.beforeTrim / samplesPerStep, current.beforeLimiter / samplesPerStep,
                      current.afterLimiter / samplesPerStep, current.peak };
    current = {};
    samplesInStep = 0;

    stepsHeard = std::min (stepsHeard + 1, (int) recent.size());
    if (stepsHeard < (int) recent.size())
        return;
    Step block;
    for (const auto& s : recent)
    {
        block.beforeTrim += 0.25 * s.beforeTrim;
        block.beforeLimiter += 0.25 * s.beforeLimiter;
        block.afterLimiter += 0.25 * s.afterLimiter;
        block.peak = std::max (block.peak, s.peak);
    }
    trimForecast.addBlock ({ block.beforeTrim, block.peak, block.beforeLimiter, block.afterLimiter, ceilingDb });
}
