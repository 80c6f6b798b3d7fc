#include "TrimForecast.h"
#include "dsp/LoudnessDistribution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
    constexpr double absoluteGateLufs = -70.0;
    constexpr int loudestSectionBlocks = 30;   // three seconds of gating blocks, 100 ms apart
    // While a song plays, the rest of it is taken to be half as long as what has been played:
    // a song's excess is made up for soon enough to count before it ends.
    constexpr double playedWeight = 2.0;

    double lufsOf (double energy) noexcept { return LoudnessDistribution::lufsOf (energy); }
    double gainOfLu (double lu) noexcept { return std::pow (10.0, lu / 10.0); }   // an energy ratio

    template <typename Function>
    double bisect (double low, double high, Function&& isBelow) noexcept
    {
        // isBelow (low) holds and isBelow (high) does not; 40 halvings reach far below 0.001 dB.
        for (int i = 0; i < 40; ++i)
        {
            const double middle = 0.5 * (low + high);
            (isBelow (middle) ? low : high) = middle;
        }
        return low;
    }
}

std::string TrimForecast::heldMessage (float heldLu, Held held)
{
    if (held == Held::no)
        return {};
    char text[96];
    std::snprintf (text, sizeof (text), "held %.1f LU under the target: %s", (double) heldLu,
                   held == Held::byLimitingBudget ? "limiting budget reached" : "trim range reached");
    return text;
}

void TrimForecast::clear() noexcept
{
    heardCounts.fill (0);
    heardEnergy.fill (0.0);
    heardPeakDb.fill (0.0);
    heardTotal = 0;
    occupiedBins = 0;
    playedCounts.fill (0);
    playedEnergy.fill (0.0);
    heardLow = heardBins;
    heardHigh = -1;
    lossCounts.fill (0);
    lossIn.fill (0.0);
    lossOut.fill (0.0);
    lossOver.fill (0.0);
    lossTable.fill (0.0f);
    keptTable.fill (1.0f);
}

void TrimForecast::addBlock (const Block& b) noexcept
{
    if (! std::isfinite (b.beforeTrim) || ! std::isfinite (b.beforeLimiter) || ! std::isfinite (b.afterLimiter)
        || ! std::isfinite (b.peakBeforeTrim) || b.beforeTrim <= 0.0 || b.peakBeforeTrim <= 0.0)
        return;

    const double heard = lufsOf (b.beforeTrim);
    const double peakDb = 20.0 * std::log10 (b.peakBeforeTrim);
    if (heard >= absoluteGateLufs)
    {
        const int bin = (int) std::clamp (std::floor ((peakDb - heardLowestPeakDb) / heardBinDb), 0.0, (double) (heardBins - 1));
        ++heardCounts[(size_t) bin];
        heardEnergy[(size_t) bin] += b.beforeTrim;
        heardPeakDb[(size_t) bin] += peakDb;
        ++heardTotal;
        heardLow = std::min (heardLow, bin);
        heardHigh = std::max (heardHigh, bin);
    }

    const double played = lufsOf (b.afterLimiter);
    if (played >= absoluteGateLufs)
    {
        const int bin = (int) std::min ((double) (playedBins - 1), std::floor ((played - playedLowestLufs) / playedBinLu));
        ++playedCounts[(size_t) bin];
        playedEnergy[(size_t) bin] += b.afterLimiter;
    }

    if (lufsOf (b.beforeLimiter) >= absoluteGateLufs && b.afterLimiter > 0.0)
    {
        const double gainDb = 10.0 * std::log10 (b.beforeLimiter / b.beforeTrim);
        const double over = peakDb + gainDb - b.ceilingDb;
        const int bin = (int) std::clamp (std::floor ((over - lossLowestOverDb) / lossBinDb), 0.0, (double) (lossBins - 1));
        ++lossCounts[(size_t) bin];
        lossIn[(size_t) bin] += b.beforeLimiter;
        lossOut[(size_t) bin] += b.afterLimiter;
        lossOver[(size_t) bin] += over;
    }
}

void TrimForecast::learnLimiter() noexcept
{
    // One point per occupied overshoot: the bin's mean overshoot and the loudness its blocks
    // lost. A limiter takes more from blocks that go further over, never less: neighbouring
    // points that disagree are pooled (weighted by their blocks) until the curve rises.
    std::array<double, lossBins> over {}, loss {}, weight {};
    int points = 0;
    for (int b = 0; b < lossBins; ++b)
    {
        if (lossCounts[(size_t) b] == 0)
            continue;
        double x = lossOver[(size_t) b] / lossCounts[(size_t) b];
        double y = std::max (0.0, 10.0 * std::log10 (lossIn[(size_t) b] / lossOut[(size_t) b]));
        double w = lossCounts[(size_t) b];
        while (points > 0 && loss[(size_t) points - 1] > y)
        {
            --points;
            const double pooled = weight[(size_t) points] + w;
            x = (over[(size_t) points] * weight[(size_t) points] + x * w) / pooled;
            y = (loss[(size_t) points] * weight[(size_t) points] + y * w) / pooled;
            w = pooled;
        }
        over[(size_t) points] = x;
        loss[(size_t) points] = y;
        weight[(size_t) points] = w;
        ++points;
    }

    // Past the furthest overshoot heard, the loss grows by the slope the furthest ones showed;
    // until the limiter has been reached, by a third of a dB for each dB over (what music with
    // a mix's crest factor loses; the next decision measures the real figure).
    constexpr double unmeasuredSlope = 0.35;
    if (points == 0)
    {
        for (int i = 0; i < tableSize; ++i)
            lossTable[(size_t) i] = (float) (unmeasuredSlope * std::max (0.0, tableLowestOverDb + tableStepDb * i));
        fillKeptTable();
        return;
    }

    const double topOver = over[(size_t) points - 1], topLoss = loss[(size_t) points - 1];
    double slope = unmeasuredSlope;
    if (topOver > 0.5 && topLoss >= 0.1)
    {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int p = 0; p < points; ++p)
            if (over[(size_t) p] >= topOver - 6.0 && over[(size_t) p] >= 0.0)
            {
                const double x = over[(size_t) p] - topOver, y = loss[(size_t) p];
                n += 1; sx += x; sy += y; sxx += x * x; sxy += x * y;
            }
        const double spread = n > 0 ? sxx - sx * sx / n : 0.0;
        slope = n >= 3 && spread > 1.0 ? (sxy - sx * sy / n) / spread : topLoss / topOver;
        slope = std::clamp (slope, 0.1, 0.9);
    }

    int p = 0;
    for (int i = 0; i < tableSize; ++i)
    {
        const double at = tableLowestOverDb + tableStepDb * i;
        double value;
        if (at <= over[0])
            value = std::max (0.0, loss[0] - (over[0] - at));
        else if (at >= topOver)
            value = topLoss + slope * std::max (0.0, at - std::max (topOver, 0.0));
        else
        {
            while (over[(size_t) p + 1] < at)
                ++p;
            const double span = over[(size_t) p + 1] - over[(size_t) p];
            const double t = span > 0.0 ? (at - over[(size_t) p]) / span : 1.0;
            value = loss[(size_t) p] + t * (loss[(size_t) p + 1] - loss[(size_t) p]);
        }
        lossTable[(size_t) i] = (float) value;
    }
    fillKeptTable();
}

void TrimForecast::fillKeptTable() noexcept
{
    // The energy a block keeps, beside its loss, so a forecast needs no powers per block.
    for (int i = 0; i < tableSize; ++i)
        keptTable[(size_t) i] = (float) gainOfLu (-lossTable[(size_t) i]);
}

TrimForecast::Limited TrimForecast::limitedAt (double overDb) const noexcept
{
    const double position = std::clamp ((overDb - tableLowestOverDb) / tableStepDb, 0.0, (double) (tableSize - 1));
    const int i = std::min ((int) position, tableSize - 2);
    const double t = position - i;
    const auto between = [&] (const std::array<float, tableSize>& table) {
        return table[(size_t) i] + t * (table[(size_t) i + 1] - table[(size_t) i]);
    };
    return { between (lossTable), between (keptTable) };
}

double TrimForecast::forecastLufs (double trimDb, double ceilingDb, bool withPlayed) const noexcept
{
    // BS.1770's two gates over the blocks as the master would have them (and, with withPlayed,
    // the blocks as they were played).
    std::array<double, heardBins> level, energyOut, weight;
    for (int b = heardLow; b <= heardHigh; ++b)
        weight[(size_t) b] = withPlayed ? 1.0 - loudestShare : 1.0;
    if (withPlayed)
    {
        std::uint64_t left = loudestSectionBlocks;
        const double perBlock = loudestShare * (double) heardTotal / (double) loudestSectionBlocks;
        for (int i = 0; i < occupiedBins && left > 0; ++i)
        {
            const int b = loudestFirst[(size_t) i];
            const std::uint64_t taken = std::min<std::uint64_t> (left, heardCounts[(size_t) b]);
            weight[(size_t) b] += perBlock * (double) taken / heardCounts[(size_t) b];
            left -= taken;
        }
    }
    const double trimGain = gainOfLu (trimDb);
    double energy = 0.0, count = 0.0;
    for (int b = heardLow; b <= heardHigh; ++b)
    {
        if (heardCounts[(size_t) b] == 0)
            continue;
        const auto limited = limitedAt (heardPeak[(size_t) b] + trimDb - ceilingDb);
        level[(size_t) b] = heardLevel[(size_t) b] + trimDb - limited.loss;
        energyOut[(size_t) b] = heardEnergy[(size_t) b] * trimGain * limited.kept * weight[(size_t) b];
        if (level[(size_t) b] >= absoluteGateLufs)
        {
            energy += energyOut[(size_t) b];
            count += heardCounts[(size_t) b] * weight[(size_t) b];
        }
    }
    if (withPlayed)
        for (int b = 0; b < playedBins; ++b)
            if (playedCounts[(size_t) b] > 0)
            {
                energy += playedWeight * playedEnergy[(size_t) b];
                count += playedWeight * playedCounts[(size_t) b];
            }
    if (count == 0)
        return absoluteGateLufs;

    const double gate = lufsOf (energy / count) - 10.0;
    energy = 0.0;
    count = 0.0;
    for (int b = heardLow; b <= heardHigh; ++b)
        if (heardCounts[(size_t) b] > 0 && level[(size_t) b] >= gate && level[(size_t) b] >= absoluteGateLufs)
        {
            energy += energyOut[(size_t) b];
            count += heardCounts[(size_t) b] * weight[(size_t) b];
        }
    if (withPlayed)
        for (int b = 0; b < playedBins; ++b)
            if (playedCounts[(size_t) b] > 0 && playedLevel[(size_t) b] >= gate)
            {
                energy += playedWeight * playedEnergy[(size_t) b];
                count += playedWeight * playedCounts[(size_t) b];
            }
    return count > 0 ? lufsOf (energy / count) : absoluteGateLufs;
}

double TrimForecast::loudestSectionLimitingLu (double trimDb, double ceilingDb) const noexcept
{
    // The loudest blocks heard, as many as three seconds hold: their loudness before the
    // limiter over their loudness after it.
    double before = 0.0, after = 0.0;
    std::uint64_t left = loudestSectionBlocks;
    for (int i = 0; i < occupiedBins && left > 0; ++i)
    {
        const int b = loudestFirst[(size_t) i];
        const std::uint64_t taken = std::min<std::uint64_t> (left, heardCounts[(size_t) b]);
        const double blockEnergy = heardEnergy[(size_t) b] / heardCounts[(size_t) b] * (double) taken;
        before += blockEnergy;
        after += blockEnergy * limitedAt (heardPeak[(size_t) b] + trimDb - ceilingDb).kept;
        left -= taken;
    }
    return before > 0.0 && after > 0.0 ? 10.0 * std::log10 (before / after) : 0.0;
}

TrimForecast::Decision TrimForecast::decide (double goalLufs, double limitingBudgetLu, double ceilingDb, bool withPlayed) noexcept
{
    Decision d;
    if (heardTotal == 0)
        return d;

    occupiedBins = 0;
    for (int b = heardLow; b <= heardHigh; ++b)
        if (heardCounts[(size_t) b] > 0)
        {
            heardLevel[(size_t) b] = lufsOf (heardEnergy[(size_t) b] / heardCounts[(size_t) b]);
            heardPeak[(size_t) b] = heardPeakDb[(size_t) b] / heardCounts[(size_t) b];
            loudestFirst[(size_t) occupiedBins++] = (std::int16_t) b;
        }
    for (int b = 0; b < playedBins; ++b)
        if (playedCounts[(size_t) b] > 0)
            playedLevel[(size_t) b] = lufsOf (playedEnergy[(size_t) b] / playedCounts[(size_t) b]);
    std::sort (loudestFirst.begin(), loudestFirst.begin() + occupiedBins,
               [this] (std::int16_t a, std::int16_t b) { return heardLevel[(size_t) a] > heardLevel[(size_t) b]; });
    learnLimiter();

    // The trim for the whole song, then (while it plays) the one that also makes up for what
    // was played, by at most 6 dB either way: further down, the rest would fall under the
    // relative gate and stop counting, and a song is not to swing that far.
    const auto trimFor = [&] (bool played, double low, double high) {
        const auto belowGoal = [&] (double trim) { return forecastLufs (trim, ceilingDb, played) < goalLufs; };
        if (belowGoal (high))
            return high;
        if (! belowGoal (low))
            return low;
        return bisect (low, high, belowGoal);
    };
    const double wholeSongTrim = trimFor (false, lowestTrimDb, highestTrimDb);
    const double goalTrim = withPlayed ? trimFor (true, std::max (lowestTrimDb, wholeSongTrim - 6.0), std::min (highestTrimDb, wholeSongTrim + 6.0))
                                       : wholeSongTrim;

    const auto withinBudget = [&] (double trim) { return loudestSectionLimitingLu (trim, ceilingDb) <= limitingBudgetLu; };
    double budgetTrim = highestTrimDb;
    if (! withinBudget (highestTrimDb))
        budgetTrim = withinBudget (lowestTrimDb) ? bisect (lowestTrimDb, highestTrimDb, withinBudget) : lowestTrimDb;

    // The figures reported are the whole song's at the trim: what it will sound like.
    const double trim = std::min (goalTrim, budgetTrim);
    d.trimDb = (float) trim;
    d.forecastLufs = (float) forecastLufs (trim, ceilingDb, false);
    d.limitingLu = (float) loudestSectionLimitingLu (trim, ceilingDb);
    // Held only by the budget or the end of the trim's range; a song still making up for a quiet
    // start by the most it may in one go is not held.
    const double shortfall = goalLufs - forecastLufs (trim, ceilingDb, withPlayed);
    const bool byBudget = budgetTrim < goalTrim, byRange = goalTrim >= highestTrimDb;
    if (shortfall > 0.05 && (byBudget || byRange))
    {
        d.heldLu = (float) shortfall;
        d.held = byBudget ? Held::byLimitingBudget : Held::byTrimRange;
    }
    return d;
}
