#include "../support/ChainHarness.h"
#include "../support/Signals.h"
#include "../support/Views.h"
#include "mastering/DeHiss.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 48000.0;

    // Level in dB of the part of a signal above 9 kHz (a steep high-pass, then RMS).
    float topBandDb (const juce::AudioBuffer<float>& audio, int start)
    {
        juce::dsp::LinkwitzRileyFilter<float> split;
        split.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
        split.setCutoffFrequency (9000.0f);
        split.prepare ({ rate, (juce::uint32) audio.getNumSamples(), 1 });
        double sum = 0.0;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float y = split.processSample (0, audio.getSample (0, i));
            if (i >= start)
                sum += (double) y * y;
        }
        return juce::Decibels::gainToDecibels ((float) std::sqrt (sum / (audio.getNumSamples() - start)));
    }

    juce::AudioBuffer<float> throughDeHiss (const juce::AudioBuffer<float>& input, DeHiss::Settings settings, bool designShelf)
    {
        DeHiss deHiss;
        deHiss.prepare (rate, 512);
        if (designShelf)
            deHiss.updateShelfIfMoved (settings.amount);
        auto out = input;
        for (int start = 0; start < out.getNumSamples(); start += 512)
        {
            const int n = juce::jmin (512, out.getNumSamples() - start);
            deHiss.process (viewOf (out, start, n), settings);
        }
        return out;
    }
}

TEST (DeHiss, TheCrossoverAloneSumsFlat)
{
    // Automatic operation without a measured floor leaves the top band at unity: only the
    // split and its all-pass sum remain (the shelf is flat until designed).
    for (double hz : { 100.0, 1000.0, 6500.0, 10000.0, 18000.0 })
    {
        const auto tone = Signals::sine (2, 24000, hz, rate, 0.5f);
        const auto out = throughDeHiss (tone, { 1.0f, true, 1.0f }, false);
        EXPECT_NEAR (out.getRMSLevel (0, 12000, 12000) / (0.5f / std::sqrt (2.0f)), 1.0f, 2e-3f) << hz;
    }
}

TEST (DeHiss, QuietHissIsCutToTheFloorWhileALoudTopBandPasses)
{
    const auto quietHiss = Signals::noise (2, 48000, juce::Decibels::decibelsToGain (-70.0f), 101);
    const auto loudTop = Signals::noise (2, 48000, juce::Decibels::decibelsToGain (-12.0f), 102);

    // Knob at 100 %: threshold -54 dBFS, floor -9 dB, shelf -1 dB at 10 kHz.
    const DeHiss::Settings full { 1.0f, false, 1.0f };
    const float quietCut = topBandDb (throughDeHiss (quietHiss, full, true), 24000) - topBandDb (quietHiss, 24000);
    const float loudCut = topBandDb (throughDeHiss (loudTop, full, true), 24000) - topBandDb (loudTop, 24000);

    EXPECT_NEAR (quietCut, -9.8f, 0.6f);   // floor gain plus most of the shelf
    EXPECT_NEAR (loudCut, -0.8f, 0.4f);    // the shelf only
}

TEST (DeHiss, AutomaticThresholdFollowsTheMeasuredFloor)
{
    const auto hiss = Signals::noise (2, 48000, juce::Decibels::decibelsToGain (-50.0f), 103);
    // The floor measured above this hiss makes it "quiet"; a floor far below leaves it alone.
    const float cutHigh = topBandDb (throughDeHiss (hiss, { 1.0f, true, 0.02f }, false), 24000) - topBandDb (hiss, 24000);
    const float cutLow = topBandDb (throughDeHiss (hiss, { 1.0f, true, 1e-5f }, false), 24000) - topBandDb (hiss, 24000);
    EXPECT_LT (cutHigh, -8.0f);
    EXPECT_NEAR (cutLow, 0.0f, 0.1f);
}

TEST (DeHiss, KelOffOrKnobAtZeroLeavesTheChainUntouched)
{
    const auto song = Signals::noise (2, 48000, 0.3f, 104);
    const auto expected = ChainHarness().processed (song);

    struct Case { const char* name; bool kel; float dehiss, revive; bool changes; };
    const Case cases[] = {
        { "KEL AI off, knobs up",   false, 100.0f, 100.0f, false },
        { "manual, knobs at zero",  true,  0.0f,   0.0f,   false },
        { "manual, de-hiss up",     true,  100.0f, 0.0f,   true },
    };
    for (const auto& c : cases)
    {
        MasteringChain::Controls controls;
        controls.kel = c.kel;
        controls.kelauto = false;
        controls.dehiss = c.dehiss;
        controls.revive = c.revive;
        const float difference = Signals::maxAbsDifference (ChainHarness (controls).processed (song), expected);
        if (c.changes)
            EXPECT_GT (difference, 1e-3f) << c.name;
        else
            EXPECT_EQ (difference, 0.0f) << c.name;
    }
}
