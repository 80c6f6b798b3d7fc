// The trim forecast against a plain BS.1770 gating of the same blocks, with a made-up limiter
// whose loss is known at every level.
#include "mastering/TrimForecast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
    double energyOf (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); }
    double lufsOf (double energy) { return -0.691 + 10.0 * std::log10 (energy); }

    // Every block's sample peak sits 12 dB over its loudness; the limiter's ceiling is at
    // -1.5 dBFS, and it takes 0.6 LU for every dB a block's peak goes over it.
    constexpr double crest = 12.0, ceiling = -1.5;
    double limited (double lufs) { return lufs - 0.6 * std::max (0.0, lufs + crest - ceiling); }
    double unlimited (double lufs) { return lufs; }

    // BS.1770's gates over a list of block loudnesses.
    double integrated (const std::vector<double>& blocks)
    {
        const auto gatedMean = [&] (double gate) {
            double e = 0.0;
            int n = 0;
            for (double b : blocks)
                if (b >= gate && b >= -70.0) { e += energyOf (b); ++n; }
            return n > 0 ? lufsOf (e / n) : -70.0;
        };
        return gatedMean (gatedMean (-70.0) - 10.0);
    }

    // The same over blocks that each count as much as their weight.
    double integrated (const std::vector<std::pair<double, double>>& blocks)
    {
        const auto gatedMean = [&] (double gate) {
            double e = 0.0, n = 0.0;
            for (auto [b, w] : blocks)
                if (b >= gate && b >= -70.0) { e += w * energyOf (b); n += w; }
            return n > 0 ? lufsOf (e / n) : -70.0;
        };
        return gatedMean (gatedMean (-70.0) - 10.0);
    }

    // A song of blocks: verse at -24, chorus at -18, a bridge at -32 (pre-trim loudness).
    std::vector<double> song()
    {
        std::vector<double> blocks;
        for (int i = 0; i < 300; ++i) blocks.push_back (-24.0 + 0.5 * std::sin (i * 0.7));
        for (int i = 0; i < 200; ++i) blocks.push_back (-18.0 + 1.0 * std::sin (i * 0.3));
        for (int i = 0; i < 100; ++i) blocks.push_back (-32.0);
        for (int i = 0; i < 200; ++i) blocks.push_back (-18.0 + 1.0 * std::cos (i * 0.3));
        return blocks;
    }

    // The forecast hears the song played at a given trim through a limiter.
    void play (TrimForecast& forecast, const std::vector<double>& blocks, double trimDb, const std::function<double (double)>& limiter)
    {
        for (double b : blocks)
            forecast.addBlock ({ energyOf (b), std::pow (10.0, (b + crest) / 20.0), energyOf (b + trimDb),
                                 energyOf (limiter (b + trimDb)), ceiling });
    }

    std::vector<double> mastered (const std::vector<double>& blocks, double trimDb, const std::function<double (double)>& limiter)
    {
        std::vector<double> out;
        for (double b : blocks)
            out.push_back (limiter (b + trimDb));
        return out;
    }
}

TEST (TrimForecast, WithoutLimitingTheTrimIsTheGoalLessTheSongsLoudness)
{
    TrimForecast forecast;
    const auto blocks = song();
    // A goal whose trim keeps every peak under the ceiling.
    play (forecast, blocks, 0.0, unlimited);
    const auto d = forecast.decide (-18.0, 3.0, ceiling, false);
    EXPECT_NEAR (d.trimDb, -18.0 - integrated (blocks), 0.02);
    EXPECT_NEAR (d.forecastLufs, -18.0, 0.02);
    EXPECT_EQ (d.held, TrimForecast::Held::no);
    EXPECT_EQ (d.heldLu, 0.0f);
}

TEST (TrimForecast, LearnsWhatTheLimiterTakesAndLandsTheMasterOnTheGoal)
{
    // Heard at two trims on the way up (as the loop converges), the forecast must find the
    // trim whose limited master measures the goal.
    const auto blocks = song();
    for (const double goal : { -14.0, -11.0, -9.0 })
    {
        TrimForecast forecast;
        play (forecast, blocks, 2.0, limited);
        play (forecast, blocks, 5.0, limited);
        const auto d = forecast.decide (goal, 20.0, ceiling, false);
        EXPECT_NEAR (integrated (mastered (blocks, d.trimDb, limited)), goal, 0.1) << goal;
        EXPECT_NEAR (d.forecastLufs, goal, 0.02) << goal;
    }
}

TEST (TrimForecast, StopsAtTheLimitingBudgetAndSaysHowFarShort)
{
    const auto blocks = song();
    TrimForecast forecast;
    for (double trim : { 4.0, 7.0 })
        play (forecast, blocks, trim, limited);
    const double budget = 2.0;
    const auto d = forecast.decide (-6.0, budget, ceiling, false);

    ASSERT_EQ (d.held, TrimForecast::Held::byLimitingBudget);
    EXPECT_NEAR (d.limitingLu, budget, 0.05);
    // The limiting that trim really brings on the loudest three seconds (30 blocks).
    auto loudest = blocks;
    std::sort (loudest.rbegin(), loudest.rend());
    double in = 0.0, out = 0.0;
    for (int i = 0; i < 30; ++i)
    {
        in += energyOf (loudest[(size_t) i] + d.trimDb);
        out += energyOf (limited (loudest[(size_t) i] + d.trimDb));
    }
    EXPECT_NEAR (10.0 * std::log10 (in / out), budget, 0.15);
    const double reached = integrated (mastered (blocks, d.trimDb, limited));
    EXPECT_LT (reached, -6.5);
    EXPECT_NEAR (d.heldLu, -6.0 - reached, 0.15);
}

TEST (TrimForecast, AQuietSongIsHeldByTheTrimRangeAndNeverPushedPastTheGoal)
{
    TrimForecast quiet;
    play (quiet, std::vector<double> (100, -50.0), 0.0, unlimited);
    const auto q = quiet.decide (-14.0, 3.0, ceiling, false);
    EXPECT_EQ (q.trimDb, (float) TrimForecast::highestTrimDb);
    EXPECT_EQ (q.held, TrimForecast::Held::byTrimRange);
    EXPECT_NEAR (q.heldLu, 12.0, 0.05);

    // Far too loud: turned down to the goal, however far that is.
    TrimForecast loud;
    play (loud, std::vector<double> (100, 2.0), 0.0, unlimited);
    const auto l = loud.decide (-14.0, 3.0, ceiling, false);
    EXPECT_NEAR (l.trimDb, -16.0, 0.02);
    EXPECT_EQ (l.held, TrimForecast::Held::no);

    TrimForecast empty;
    EXPECT_TRUE (empty.isEmpty());
    EXPECT_EQ (empty.decide (-14.0, 3.0, ceiling, false).trimDb, 0.0f);
}

TEST (TrimForecast, WhilePlayingWhatWentOutTooLoudIsMadeUpForByWhatFollows)
{
    // The song so far was played 1 dB hotter than the goal needs: the rest, taken to be half as
    // long and partly like the loudest three seconds heard, is aimed under the goal so that the
    // whole lands on it.
    const auto blocks = song();
    const double goal = -18.0, rightTrim = goal - integrated (blocks);
    TrimForecast forecast;
    play (forecast, blocks, rightTrim + 1.0, unlimited);
    const auto whole = forecast.decide (goal, 20.0, ceiling, false);
    const auto playing = forecast.decide (goal, 20.0, ceiling, true);
    EXPECT_NEAR (whole.trimDb, rightTrim, 0.02);
    EXPECT_LT (playing.trimDb, rightTrim - 1.0);

    // Played twice over against the rest once (the same proportions as half as long); the rest
    // weighs the loudest thirty blocks as TrimForecast::loudestShare of it.
    std::vector<std::pair<double, double>> weighted;
    for (double b : mastered (blocks, rightTrim + 1.0, unlimited))
        weighted.push_back ({ b, 2.0 });
    auto loudest = blocks;
    std::sort (loudest.begin(), loudest.end(), std::greater<>());
    const double share = TrimForecast::loudestShare, each = share * (double) blocks.size() / 30.0;
    for (double b : blocks)
        weighted.push_back ({ b + playing.trimDb, (1.0 - share) + (b >= loudest[29] ? each : 0.0) });
    EXPECT_NEAR (integrated (weighted), goal, 0.05);
}
