/*
 * Drives Revive one sample at a time and reads its gain after each sample. An onset after silence
 * must be lifted to 2.2 and then settle near 1. Gated noise must keep the gain between 0.5 and 2.2
 * while it still moves both ways. A mono call must match a stereo call on duplicated channels
 * exactly.
 */
#include "../support/Signals.h"
#include "mastering/Revive.h"

#include <gtest/gtest.h>

TEST (Revive, LiftsAnOnsetByTheFullFactorThenSettles)
{
    const double rate = 48000.0;
    Revive revive;
    revive.prepare (rate, 512);

    // The first 4800 samples (100 ms) are cleared, so the tone starts as an onset at sample 4800.
    auto tone = Signals::sine (2, 48000, 1000.0, rate, 0.3f);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::clear (tone.getWritePointer (c), 4800);

    float peakGain = 0.0f, lateGain = 0.0f;
    for (int i = 0; i < tone.getNumSamples(); ++i)
    {
        revive.process ({ tone.getWritePointer (0) + i, tone.getWritePointer (1) + i, 1 }, 1.0f);
        // The peak counts only the first 960 samples (20 ms at 48 kHz) after the onset, while
        // lateGain ends as the gain after the last sample.
        if (i < 4800 + 960)
            peakGain = std::max (peakGain, revive.getGain());
        lateGain = revive.getGain();
    }
    EXPECT_NEAR (peakGain, 2.2f, 0.01f);
    EXPECT_NEAR (lateGain, 1.0f, 0.12f);
}

TEST (Revive, GainStaysWithinItsBounds)
{
    Revive revive;
    revive.prepare (44100.0, 512);
    auto audio = Signals::noise (2, 44100, 0.5f, 111);
    // Bursts and gaps: the hardest case for the envelopes.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if ((i / 2000) % 3 == 0)
            for (int c = 0; c < 2; ++c)
                audio.setSample (c, i, 0.0f);

    float lowest = 10.0f, highest = 0.0f;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        revive.process ({ audio.getWritePointer (0) + i, audio.getWritePointer (1) + i, 1 }, 1.0f);
        lowest = std::min (lowest, revive.getGain());
        highest = std::max (highest, revive.getGain());
    }
    EXPECT_GE (lowest, 0.5f);
    EXPECT_LE (highest, 2.2f);
    EXPECT_LT (lowest, 0.9f);
    EXPECT_GT (highest, 1.5f);
}

TEST (Revive, MonoDetectsTheChannelAndMultipliesOnce)
{
    Revive mono, stereo;
    mono.prepare (48000.0, 512);
    stereo.prepare (48000.0, 512);
    auto m = Signals::noise (1, 9600, 0.4f, 112);
    juce::AudioBuffer<float> s (2, 9600);
    s.copyFrom (0, 0, m, 0, 0, 9600);
    s.copyFrom (1, 0, m, 0, 0, 9600);

    // A null right pointer marks mono, and exact equality needs the mono path to scale by the same
    // gain as the stereo path.
    mono.process ({ m.getWritePointer (0), nullptr, 9600 }, 0.8f);
    stereo.process ({ s.getWritePointer (0), s.getWritePointer (1), 9600 }, 0.8f);
    EXPECT_EQ (Signals::maxAbsDifference (m, s), 0.0f);
}
