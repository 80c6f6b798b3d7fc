#include "LoudnessDistribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

double LoudnessDistribution::lufsOf (double energy) noexcept
{
    return energy > 0.0 ? -0.691 + 10.0 * std::log10 (energy) : -std::numeric_limits<double>::infinity();
}

double LoudnessDistribution::energyOf (double lufs) noexcept
{
    return std::pow (10.0, (lufs + 0.691) / 10.0);
}

int LoudnessDistribution::binOf (double lufs) noexcept
{
    // Clamped before the conversion: an out-of-range double is no int.
    return (int) std::clamp (std::floor ((lufs - absoluteGateLufs) / binWidth), 0.0, (double) (binCount - 1));
}

void LoudnessDistribution::clear() noexcept
{
    counts.fill (0);
    energies.fill (0.0);
    total = 0;
    totalEnergy = 0.0;
    lowestBin = binCount;
    highestBin = -1;
}

void LoudnessDistribution::add (double energy) noexcept
{
    const double lufs = lufsOf (energy);
    // An overflowed block would make every later mean infinite; it is left out like silence.
    if (! (lufs >= absoluteGateLufs) || ! std::isfinite (energy))
        return;
    const int bin = binOf (lufs);
    ++counts[(size_t) bin];
    energies[(size_t) bin] += energy;
    ++total;
    totalEnergy += energy;
    lowestBin = std::min (lowestBin, bin);
    highestBin = std::max (highestBin, bin);
}

int LoudnessDistribution::firstBinAbove (double relativeGateLu) const noexcept
{
    const double gate = lufsOf (totalEnergy / (double) total) + relativeGateLu;
    if (gate < absoluteGateLufs)
        return lowestBin;
    int bin = binOf (gate);
    // The gate's own bin counts when its blocks are, on average, above the gate.
    if (counts[(size_t) bin] == 0 || lufsOf (energies[(size_t) bin] / counts[(size_t) bin]) <= gate)
        ++bin;
    return std::max (bin, lowestBin);
}

double LoudnessDistribution::gatedMeanLufs (double relativeGateLu) const noexcept
{
    if (total == 0)
        return -std::numeric_limits<double>::infinity();
    std::uint64_t n = 0;
    double energy = 0.0;
    for (int bin = firstBinAbove (relativeGateLu); bin <= highestBin; ++bin)
    {
        n += counts[(size_t) bin];
        energy += energies[(size_t) bin];
    }
    return n > 0 ? lufsOf (energy / (double) n) : -std::numeric_limits<double>::infinity();
}

double LoudnessDistribution::rangeLu() const noexcept
{
    if (total == 0)
        return 0.0;
    const int first = firstBinAbove (-20.0);
    std::uint64_t n = 0;
    for (int bin = first; bin <= highestBin; ++bin)
        n += counts[(size_t) bin];
    if (n == 0)
        return 0.0;

    // Tech 3342's nearest-rank percentiles, each read as the mean loudness of its bin.
    const auto percentile = [&] (double p)
    {
        const auto rank = (std::uint64_t) std::llround ((double) (n - 1) * p);
        std::uint64_t seen = 0;
        for (int bin = first; bin <= highestBin; ++bin)
        {
            seen += counts[(size_t) bin];
            if (seen > rank)
                return lufsOf (energies[(size_t) bin] / counts[(size_t) bin]);
        }
        return lufsOf (energies[(size_t) highestBin] / counts[(size_t) highestBin]);
    };
    return std::max (0.0, percentile (0.95) - percentile (0.10));
}
