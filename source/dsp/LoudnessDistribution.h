#pragma once

#include <array>
#include <cstdint>

// Loudness values (BS.1770 blocks, or short-term values) gathered for gated statistics in
// fixed memory, for any length of programme: a histogram from -70 to +30 LUFS in 0.05 LU bins
// that keeps each bin's count and the sum of its blocks' energies. Means over whole bins are
// therefore exact; only the bin a relative gate falls in, and a percentile's place inside its
// bin, are approximated, by far less than 0.1 LU.
class LoudnessDistribution
{
public:
    static constexpr double absoluteGateLufs = -70.0;

    // BS.1770's loudness of a K-weighted mean square summed over the channels, and back.
    static double lufsOf (double energy) noexcept;
    static double energyOf (double lufs) noexcept;

    void clear() noexcept;
    // A value below the absolute gate is not kept.
    void add (double energy) noexcept;
    bool isEmpty() const noexcept { return total == 0; }

    // The gated mean: the energy mean of the values above the absolute gate and above
    // relativeGateLu below their own mean (-10 LU for integrated loudness). -inf when empty.
    double gatedMeanLufs (double relativeGateLu) const noexcept;

    // EBU Tech 3342's range: the 10th to the 95th percentile of the values that pass a gate
    // 20 LU below their mean. 0 when empty.
    double rangeLu() const noexcept;

private:
    static constexpr double binWidth = 0.05;
    static constexpr int binCount = 2000;   // -70 … +30 LUFS; louder values share the top bin

    static int binOf (double lufs) noexcept;
    // The first bin that passes a gate relativeGateLu below the mean of all values, as its mean
    // energy goes above the gate; and the count and energy from there up.
    int firstBinAbove (double relativeGateLu) const noexcept;

    std::array<std::uint32_t, binCount> counts {};
    std::array<double, binCount> energies {};
    std::uint64_t total = 0;
    double totalEnergy = 0.0;
    int lowestBin = binCount, highestBin = -1;   // the occupied span, so the scans stay short
};
