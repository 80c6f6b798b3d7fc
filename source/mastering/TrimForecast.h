#pragma once

#include <array>
#include <cstdint>
#include <string>

// What the master's integrated loudness will be at a given trim, learned from the song as it
// plays: the loudness and the sample peak of every 400 ms gating block before the trim, and,
// for the blocks as they reached the limiter and left it, how much loudness the limiter took
// for each dB their peaks went over its ceiling (which is what a limiter's loss depends on,
// whatever the level). The whole song so far is then re-played in arithmetic at any trim (each
// block moved by the trim, less what the limiter takes for its peaks' new overshoot) and gated
// as BS.1770 gates, which finds the trim that puts the master on a goal, and the trim past
// which the limiter would take more from the loudest section than a budget allows.
// Fixed memory for any length of song; a decision costs a few tens of microseconds.
class TrimForecast
{
public:
    static constexpr double lowestTrimDb = -24.0, highestTrimDb = 24.0;
    // While a song plays, the rest of it is taken to be this much like the loudest three seconds
    // heard so far, and otherwise like the song so far: songs go back to their chorus. Without
    // it, a verse pushed to the goal before the chorus came stays too loud in the whole song.
    static constexpr double loudestShare = 0.4;

    enum class Held : int { no = 0, byLimitingBudget = 1, byTrimRange = 2 };

    struct Decision
    {
        float trimDb = 0.0f;
        float forecastLufs = -70.0f;   // the whole song's integrated loudness at that trim
        float limitingLu = 0.0f;       // what the limiter takes from the loudest three seconds
        float heldLu = 0.0f;           // how far under the goal it stays, when held
        Held held = Held::no;
    };

    // What a held master says, for example "held 2.1 LU under the target: limiting budget
    // reached"; empty when it is not held.
    static std::string heldMessage (float heldLu, Held held);

    void clear() noexcept;

    // One gating block: its K-weighted energy (BS.1770's mean square summed over the channels)
    // and sample peak before the trim; its energy before and after the limiter, and the
    // limiter's ceiling then (dB).
    struct Block { double beforeTrim, peakBeforeTrim, beforeLimiter, afterLimiter, ceilingDb; };
    void addBlock (const Block& block) noexcept;
    bool isEmpty() const noexcept { return heardTotal == 0; }

    // The trim that brings the whole song so far to goalLufs, or as close as the budget and the
    // trim range let it come. Never louder than the goal.
    // While the song plays (withPlayed), the forecast is of the song so far as it was played
    // plus half as much again to come (partly like what has been heard, partly like its loudest
    // section: loudestShare) at the new trim: what went out too
    // loud or too quiet is made up for by what follows. Once the whole song has been heard, of
    // the whole song at the new trim.
    Decision decide (double goalLufs, double limitingBudgetLu, double ceilingDb, bool withPlayed) noexcept;

    // After decide (which learns the limiter's behaviour from the blocks so far).
    double forecastLufs (double trimDb, double ceilingDb, bool withPlayed) const noexcept;
    double loudestSectionLimitingLu (double trimDb, double ceilingDb) const noexcept;

private:
    void learnLimiter() noexcept;
    void fillKeptTable() noexcept;
    struct Limited { double loss, kept; };   // LU taken, and the energy ratio left
    Limited limitedAt (double overDb) const noexcept;

    // The blocks before the trim, by their sample peak (what decides how much a limiter will
    // take from them): how many, their summed energy, and their summed peak in dB.
    static constexpr double heardLowestPeakDb = -90.0, heardBinDb = 0.25;
    static constexpr int heardBins = 480;   // up to +30 dBFS
    std::array<std::uint32_t, heardBins> heardCounts {};
    std::array<double, heardBins> heardEnergy {}, heardPeakDb {};
    std::uint64_t heardTotal = 0;
    int heardLow = heardBins, heardHigh = -1;
    // Refreshed by decide: each bin's mean loudness and mean peak, and the bins from loudest down.
    std::array<double, heardBins> heardLevel {}, heardPeak {};
    std::array<std::int16_t, heardBins> loudestFirst {};
    int occupiedBins = 0;

    // The master as it was played (after the limiter), by loudness: while a song plays, what it
    // already sounded like is part of its loudness.
    static constexpr double playedLowestLufs = -70.0, playedBinLu = 0.25;
    static constexpr int playedBins = 400;
    std::array<std::uint32_t, playedBins> playedCounts {};
    std::array<double, playedBins> playedEnergy {};
    std::array<double, playedBins> playedLevel {};   // each bin's mean loudness, refreshed by decide

    // The blocks at the limiter, by how far their sample peak went over its ceiling: energy in
    // and out.
    static constexpr double lossLowestOverDb = -40.0, lossBinDb = 0.5;
    static constexpr int lossBins = 160;   // up to +40 dB over
    std::array<std::uint32_t, lossBins> lossCounts {};
    std::array<double, lossBins> lossIn {}, lossOut {}, lossOver {};

    // The limiter's loss learned from those, over the overshoot, in LU.
    static constexpr double tableLowestOverDb = -40.0, tableStepDb = 0.25;
    static constexpr int tableSize = 400;   // up to +60 dB over
    std::array<float, tableSize> lossTable {}, keptTable {};
};
