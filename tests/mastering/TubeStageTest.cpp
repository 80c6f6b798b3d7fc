#include "../support/Views.h"
#include "mastering/TubeStage.h"

#include <gtest/gtest.h>

TEST (TubeStage, StaticCurveAtItsReferencePoints)
{
    struct Row { float drive, bias, plusOne, minusOne, smallSignalGain; };
    const Row rows[] = {
        { 0.0f,  0.0f,  0.98f, -0.98f, 1.0f },
        { 10.0f, 0.0f,  0.90f, -0.90f, 1.25f },
        { 10.0f, 1.0f,  0.51f, -1.13f, 1.25f * 0.7864f },   // sech²(0.5)
        { 3.0f,  0.35f, 0.94f, -1.03f, 1.06f },
    };

    TubeStage tube;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "drive " << row.drive << " bias " << row.bias);
        tube.updateTubeConstants (row.drive, row.bias);
        EXPECT_NEAR (tube.transfer (1.0f), row.plusOne, 0.006f);
        EXPECT_NEAR (tube.transfer (-1.0f), row.minusOne, 0.006f);
        EXPECT_EQ (tube.transfer (0.0f), 0.0f);
        EXPECT_NEAR (tube.transfer (1e-4f) / 1e-4f, row.smallSignalGain, 0.006f);
    }

    tube.updateTubeConstants (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (tube.transfer (1.0f), 4.0f * std::tanh (0.25f));
}

TEST (TubeStage, ConstantInputDecaysToZeroAndSilenceStaysExactlyZero)
{
    TubeStage tube;
    tube.prepare (48000.0, 480);
    tube.updateWarmthIfMoved (0.5f);
    tube.updateTubeConstants (10.0f, 1.0f);

    juce::AudioBuffer<float> dc (2, 480);
    float lastBlockPeak = 1.0f;
    for (int block = 0; block < 100; ++block)   // one second
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (dc.getWritePointer (c), 0.5f, 480);
        tube.process (viewOf (dc));
        lastBlockPeak = dc.getMagnitude (0, 480);
    }
    EXPECT_LT (lastBlockPeak, 1e-4f);

    TubeStage quiet;
    quiet.prepare (48000.0, 480);
    quiet.updateWarmthIfMoved (0.73f);
    quiet.updateTubeConstants (7.0f, 0.9f);
    juce::AudioBuffer<float> silence (2, 480);
    for (int block = 0; block < 20; ++block)
    {
        silence.clear();
        quiet.process (viewOf (silence));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                ASSERT_EQ (silence.getSample (c, i), 0.0f);
    }
}

TEST (TubeStage, WarmthRedesignsOnlyPastTheThreshold)
{
    TubeStage tube;
    tube.prepare (44100.0, 64);
    EXPECT_TRUE (tube.updateWarmthIfMoved (0.5f));
    EXPECT_FALSE (tube.updateWarmthIfMoved (0.501f));
    EXPECT_FLOAT_EQ (tube.getLastWarmth(), 0.5f);
    EXPECT_TRUE (tube.updateWarmthIfMoved (0.503f));
    EXPECT_FLOAT_EQ (tube.getLastWarmth(), 0.503f);
}

TEST (TubeStage, WarmthTiltsLowsUpAndHighsDown)
{
    // At drive 0 and small level the shaper is linear, so the response is the tilt alone.
    const double rate = 48000.0;
    auto gainAt = [rate] (double hz, float warmth)
    {
        TubeStage tube;
        tube.prepare (rate, 4800);
        tube.updateWarmthIfMoved (warmth);
        tube.updateTubeConstants (0.0f, 0.0f);
        juce::AudioBuffer<float> b (1, 4800);
        float peak = 0.0f;
        for (int block = 0; block < 10; ++block)
        {
            for (int i = 0; i < 4800; ++i)
                b.setSample (0, i, 0.01f * (float) std::sin (2.0 * M_PI * hz * (block * 4800 + i) / rate));
            tube.process (viewOf (b));
            if (block == 9)
                peak = b.getMagnitude (0, 0, 4800);
        }
        return juce::Decibels::gainToDecibels (peak / 0.01f);
    };

    EXPECT_NEAR (gainAt (30.0, 1.0f), 3.0f, 0.35f);
    EXPECT_NEAR (gainAt (18000.0, 1.0f), -1.0f, 0.2f);
    EXPECT_NEAR (gainAt (1000.0, 0.0f), 0.0f, 0.05f);
    EXPECT_NEAR (gainAt (30.0, 0.5f), 1.5f, 0.25f);
}

TEST (TubeStage, ARampEndsWithTheWarmthItSettledAtWhateverTheStepSize)
{
    // A ramp moves in steps below the 0.002 threshold (blocks of one sample); the design must
    // still end exactly at the value it settles at, not up to 0.002 short of it.
    for (float step : { 0.00017f, 0.0013f, 0.0035f })
    {
        TubeStage tube;
        tube.prepare (48000.0, 64);
        float warmth = 0.2f;
        tube.updateWarmthIfMoved (warmth, true);
        const float end = 0.4573f;
        while (warmth < end)
        {
            warmth = std::min (end, warmth + step);
            tube.updateWarmthIfMoved (warmth, warmth >= end);
        }
        EXPECT_FLOAT_EQ (tube.getLastWarmth(), end) << "steps of " << step;
    }
}
