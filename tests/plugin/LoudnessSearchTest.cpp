// The pass-by-pass search for the correction that makes a master as loud as asked, against
// a model of a limited master: loudness follows the gain one for one until the limiter
// starts, then ever less; what does not become loudness becomes limiting.
#include "render/LoudnessSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
    struct LimitedMaster
    {
        double loudnessAtZero, headroomDb;   // gain at which limiting begins

        LoudnessSearch::Pass render (double correction) const
        {
            const double over = correction - headroomDb;
            // Past the headroom each dB adds less loudness (soft knee of a look-ahead limiter).
            const double louder = over <= 0.0 ? correction : headroomDb + 3.0 * std::log1p (over / 3.0);
            return { correction, loudnessAtZero + louder, std::max (0.0, correction - louder) };
        }
    };

    LoudnessSearch searchFor (const LimitedMaster& master, double target)
    {
        LoudnessSearch search (target);
        for (auto next = search.nextCorrection(); next; next = search.nextCorrection())
            search.add (master.render (*next));
        return search;
    }
}

TEST (LoudnessSearch, ReachesTargetsWithinATenthInAtMostFourPasses)
{
    struct Row { double loudness, headroom, target; };
    for (auto row : { Row { -18.0, 10.0, -14.0 }, Row { -10.0, 2.0, -14.0 }, Row { -20.0, 9.0, -9.0 },
                      Row { -12.0, 1.0, -9.0 }, Row { -8.0, 0.5, -16.0 }, Row { -25.0, 12.0, -16.0 } })
    {
        const auto search = searchFor ({ row.loudness, row.headroom }, row.target);
        SCOPED_TRACE (std::to_string (row.loudness) + " LUFS, headroom " + std::to_string (row.headroom) + " dB, to " + std::to_string (row.target));
        EXPECT_TRUE (search.reached());
        EXPECT_LE (search.all().size(), 4u);
        EXPECT_NEAR (search.all()[(size_t) search.best()].integratedLufs, row.target, 0.1);
        EXPECT_FALSE (search.heldByLimiting());
    }
}

TEST (LoudnessSearch, StopsAtTheLimitingBoundAndSaysSo)
{
    // -6 LUFS from -14 with 1 dB of headroom takes about 10 dB of limiting.
    const auto search = searchFor ({ -14.0, 1.0 }, -6.0);
    EXPECT_FALSE (search.reached());
    EXPECT_TRUE (search.heldByLimiting());
    const auto& kept = search.all()[(size_t) search.best()];
    EXPECT_LE (kept.limitingDb, 6.05);
    EXPECT_GT (kept.limitingDb, 4.0);   // as loud as the bound allows, not timidly short of it
    EXPECT_LT (kept.integratedLufs, -6.0);
    EXPECT_LE (search.all().size(), 4u);
}
