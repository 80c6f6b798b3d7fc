/*
 * Tests LookaheadLimiter by pushing stereo vectors through process() with the helper limit(),
 * which works on copies cut into fixed or random-length blocks. Each test then checks the copies
 * for delay, gain shape, ceiling, release timing, bypass or the reported gain sum. Every test
 * calls prepare() before process(). The delay each check allows for comes from getLookahead() or
 * lookaheadFor().
 */
#include "mastering/LookaheadLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    // The two processed channels, returned by value so the caller's inputs stay untouched.
    struct Run { std::vector<float> left, right; };

    // Processes a stereo programme through a limiter in blocks of the given sizes.
    Run limit (LookaheadLimiter& limiter, std::vector<float> left, std::vector<float> right, std::mt19937* randomBlocks, int block)
    {
        for (size_t start = 0; start < left.size();)
        {
            // With a generator each block is 1 to block samples long, so boundaries can fall
            // anywhere; without one every block is exactly block samples.
            int n = randomBlocks != nullptr ? 1 + (int) ((*randomBlocks)() % (unsigned) block) : block;
            // The last block is cut to what remains: 1000 samples in 512-sample blocks run as 512,
            // then 488.
            n = (int) std::min<size_t> ((size_t) n, left.size() - start);
            // Processes the local copies in place, so the returned Run holds the limited signal.
            limiter.process ({ left.data() + start, right.data() + start, n });
            start += (size_t) n;
        }
        return { left, right };
    }
}

TEST (LookaheadLimiter, LookaheadFollowsTheRateWithAFloorOf8)
{
    struct Row { double rate; int lookahead; };
    // Every row fits about 3 ms of samples, truncated and raised to at least 8: 2999 Hz gives
    // 8.997, truncated to 8, and 2000 Hz gives 6, raised to 8.
    for (auto row : { Row { 2000, 8 }, Row { 2999, 8 }, Row { 8000, 24 }, Row { 44100, 132 }, Row { 48000, 144 }, Row { 96000, 288 } })
        EXPECT_EQ (LookaheadLimiter::lookaheadFor (row.rate), row.lookahead) << row.rate;
}

TEST (LookaheadLimiter, SingleOverRampsStraightIntoThePeak)
{
    LookaheadLimiter limiter;
    limiter.prepare (44100.0, 1024);
    const int L = limiter.getLookahead();

    std::vector<float> x (1024, 0.1f);
    const int peakAt = 400;
    x[(size_t) peakAt] = 2.0f;
    auto out = limit (limiter, x, x, nullptr, 1024);

    // The output is delayed by L, so the 2.0 peak leaves at peakAt + L, scaled by exactly half to
    // 1.0.
    EXPECT_EQ (out.left[(size_t) (peakAt + L)], 1.0f);
    for (int k = 0; k < L; ++k)
    {
        // The gain falls linearly over the L samples before the peak leaves and reaches 0.5 at k =
        // L - 1. At 44100 Hz, where L is 132, k = 0 expects 0.1 × (1 - 0.5 / 132).
        const float v = 1.0f - 0.5f * (float) (k + 1) / (float) L;
        ASSERT_NEAR (out.left[(size_t) (peakAt + k)], 0.1f * v, 1e-6f) << "k " << k;
    }
    for (int i = 0; i < peakAt; ++i)
        ASSERT_EQ (out.left[(size_t) i], i < L ? 0.0f : 0.1f);
    // Identical inputs must give identical channels, so both channels share one gain.
    EXPECT_EQ (out.left, out.right);
}

TEST (LookaheadLimiter, NeverExceedsTheCeilingOnHardProgrammes)
{
    std::mt19937 rng (61);
    for (double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const int length = (int) (rate * 1.5);
        std::vector<std::pair<const char*, std::vector<float>>> programmes;

        std::normal_distribution<float> loud (0.0f, 16.0f);                  // noise at about +24 dB
        std::vector<float> noise ((size_t) length);
        for (auto& s : noise) s = loud (rng);
        programmes.push_back ({ "noise", noise });

        std::vector<float> square ((size_t) length);
        for (int i = 0; i < length; ++i) square[(size_t) i] = ((i / 37) % 2 == 0 ? 3.0f : -3.0f);
        programmes.push_back ({ "square", square });

        std::vector<float> impulses ((size_t) length, 0.0f);
        // The step 977 is odd, so the signs alternate: index 100 gets 8.0 and index 1077 gets
        // -5.0.
        for (int i = 100; i < length; i += 977) impulses[(size_t) i] = (i % 2 == 0 ? 8.0f : -5.0f);
        programmes.push_back ({ "impulses", impulses });

        std::vector<float> music ((size_t) length);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const double env = 1.0 + 0.8 * std::sin (2.0 * M_PI * 2.0 * t);
            music[(size_t) i] = (float) (env * (0.9 * std::sin (2 * M_PI * 55 * t) + 0.6 * std::sin (2 * M_PI * 440 * t)
                                                + 0.4 * std::sin (2 * M_PI * 3100 * t)) + 0.2 * loud (rng) / 16.0f);
        }
        programmes.push_back ({ "music", music });

        for (auto& [name, programme] : programmes)
        {
            LookaheadLimiter limiter;
            limiter.prepare (rate, 512);
            const float ceiling = std::pow (10.0f, -1.5f / 20.0f);
            limiter.setCeiling (ceiling);

            auto right = programme;
            // Reversing the right channel makes the two channels peak at different times.
            std::reverse (right.begin(), right.end());
            // Block sizes drawn from the shared generator check that the ceiling holds across any
            // block boundary.
            const auto out = limit (limiter, programme, right, &rng, 512);

            float peak = 0.0f;
            for (size_t i = 0; i < out.left.size(); ++i)
                peak = std::max ({ peak, std::abs (out.left[i]), std::abs (out.right[i]) });
            EXPECT_LE (peak, ceiling) << name << " at " << rate;
            // The lower bound fails a limiter that stays under the ceiling only by turning
            // everything down.
            EXPECT_GT (peak, 0.9f * ceiling) << name << " at " << rate;
        }
    }
}

namespace
{
    // Samples after the end of an over until the gain has recovered 63 % of its dip.
    int recoveryAfterOver (int overSamples)
    {
        const double rate = 48000.0;
        LookaheadLimiter limiter;
        limiter.prepare (rate, 48000);
        const int L = limiter.getLookahead();

        std::vector<float> x (48000, 0.1f);
        for (int i = 1000; i < 1000 + overSamples; ++i)
            x[(size_t) i] = 2.0f;
        const auto out = limit (limiter, x, x, nullptr, 48000);

        // The gain reads 0.5 right after the over's delayed end; find when it passes 1 - 0.5 / e.
        const float target = 1.0f - 0.5f / (float) M_E;
        // The first output sample after the over's delayed end. The gain must climb past about
        // 0.816 from here, and -1 comes back if it never does.
        const int overEnd = 1000 + overSamples + L;
        for (int i = overEnd; i < 48000; ++i)
            if (out.left[(size_t) i] / 0.1f >= target)
                return i - overEnd;
        return -1;
    }
}

TEST (LookaheadLimiter, ShortOversReleaseFastAndLongOnesSlowly)
{
    const double rate = 48000.0;
    // At 48 kHz these overs are 96 and 960 samples long.
    const int shortOver = (int) (0.002 * rate), longOver = (int) (0.020 * rate);
    // Recovery starts once the held minimum (L + 1 samples) and the ramp window (L) have passed.
    const int hold = 2 * LookaheadLimiter::lookaheadFor (rate);
    const double fastMs = (recoveryAfterOver (shortOver) - hold) / rate * 1000.0;
    const double slowMs = (recoveryAfterOver (longOver) - hold) / rate * 1000.0;
    EXPECT_NEAR (fastMs, 35.0, 6.0);
    EXPECT_NEAR (slowMs, 150.0, 12.0);
}

TEST (LookaheadLimiter, SwitchedOffFadesToUnityIn20msWithTheSameDelay)
{
    const double rate = 48000.0;
    LookaheadLimiter limiter;
    limiter.prepare (rate, 4800);
    const int L = limiter.getLookahead();

    std::vector<float> x (48000, 0.1f);
    for (int i = 0; i < 48000; i += 100)
        x[(size_t) i] = 3.0f;

    // The first 100 ms runs with the limiter on, so the 3.0 spikes every 100 samples have already
    // pulled the gain down; this output is thrown away.
    limit (limiter, std::vector<float> (x.begin(), x.begin() + 4800), std::vector<float> (x.begin(), x.begin() + 4800), nullptr, 4800);
    limiter.setEnabled (false);
    std::vector<float> rest (x.begin() + 4800, x.end());
    const auto out = limit (limiter, rest, rest, nullptr, 480);

    const int fade = (int) (0.020 * rate);
    for (size_t i = (size_t) fade; i < out.left.size(); ++i)
        ASSERT_EQ (out.left[i], rest[i - (size_t) L]) << i;
    // A maximum above 2.9 shows the 3.0 spikes now pass without being reduced.
    EXPECT_GT (*std::max_element (out.left.begin() + fade, out.left.end()), 2.9f);   // no clamp
}

TEST (LookaheadLimiter, StartsFadedOutWhenPreparedOff)
{
    LookaheadLimiter limiter;
    // Disabled before prepare(): the 4.0 spike at index 10 leaves at 10 + L unchanged, so no fade
    // applies at the start.
    limiter.setEnabled (false);
    limiter.prepare (44100.0, 256);
    std::vector<float> x (256, 0.0f);
    x[10] = 4.0f;
    const auto out = limit (limiter, x, x, nullptr, 256);
    EXPECT_EQ (out.left[(size_t) (10 + limiter.getLookahead())], 4.0f);
}

TEST (LookaheadLimiter, ReportsTheGainItApplied)
{
    // A steady tone twice the ceiling needs half the gain; quiet material none.
    LookaheadLimiter limiter;
    limiter.prepare (48000.0, 4800);
    limiter.setCeiling (0.5f);
    std::vector<float> loud (4800), quiet (4800);
    for (int i = 0; i < 4800; ++i)
    {
        loud[(size_t) i] = (float) std::sin (2 * M_PI * 1000.0 * i / 48000.0);
        quiet[(size_t) i] = 0.1f * loud[(size_t) i];
    }
    limit (limiter, loud, loud, nullptr, 4800);
    // Throws away the first block's sum, which includes the ramp into reduction; taking the sum
    // also empties it.
    limiter.takeGainSum();   // the first block ramps in
    limit (limiter, loud, loud, nullptr, 4800);
    // A sine peaking at 1.0 under a 0.5 ceiling averages a gain of 0.5 over the 4800 frames.
    EXPECT_NEAR (limiter.takeGainSum() / 4800.0, 0.5, 0.01);

    LookaheadLimiter idle;
    idle.prepare (48000.0, 4800);
    idle.setCeiling (0.5f);
    limit (idle, quiet, quiet, nullptr, 4800);
    // Quiet audio at unity sums to exactly 4800, one per stereo frame rather than one per channel.
    EXPECT_EQ (idle.takeGainSum(), 4800.0);
    // The second take reads 0, because each call empties the sum.
    EXPECT_EQ (idle.takeGainSum(), 0.0);
}
