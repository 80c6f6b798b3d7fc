/*
 * Checks the target-mode table, when the mastering chain sets a mode up, the 1.5 s trim ramp
 * between modes, and that ModeEq and MonoBass behave as the modes require. ChainHarness runs the
 * chain on buffers and exposes its report, latency and controls. Here controls.mode indexes
 * targetModeTable, so 0 is CD, 3 VINYL and 5 STREAMING. Changing mode or calling prepare must
 * trigger exactly one setup on the next block.
 */
#include "../support/ChainHarness.h"
#include "../support/Signals.h"
#include "../support/Views.h"
#include "mastering/ModeEq.h"
#include "mastering/MonoBass.h"

#include <gtest/gtest.h>

TEST (TargetModes, TableRows)
{
    // Fields follow the table's order, and both sides are packed into float vectors, so every
    // value must match exactly.
    struct Row { const char* name; float lowCut, lowShelf, peakHz, peakDb, peakQ, highShelf, glueT, glueR, trim, peakTarget; bool mono; float lufs; };
    const Row rows[] = {
        { "CD",        20,  0, 3000, 0,   1.0f,  0,    -10, 1.3f, 3.0f, -0.3f, false, -10.5f },
        { "INSTAGRAM", 70, -2, 2500, 2.5f, 0.8f, 1.5f, -12, 1.5f, 4.5f, -1.0f, true,   -9.5f },
        { "RADIO",     45,  1, 1800, 2.0f, 0.9f, -1.0f, -12, 2.0f, 4.0f, -1.0f, true,  -10.5f },
        { "VINYL",     30,  2,  800, 0.5f, 1.0f, -3.0f, -10, 1.3f, 1.5f, -0.5f, true,  -13.0f },
        { "CLUB",      25,  3, 4500, 1.0f, 1.0f, 1.0f, -11, 1.5f, 5.0f, -0.3f, true,   -9.0f },
        { "STREAMING", 25,  0, 3000, 0,   1.0f,  0.5f, -10, 1.3f, 0.0f, -1.0f, false, -14.0f },
    };
    for (size_t i = 0; i < 6; ++i)
    {
        const auto& m = targetModeTable[i];
        const auto& r = rows[i];
        EXPECT_STREQ (m.name, r.name);
        EXPECT_EQ ((std::vector<float> { m.lowCutHz, m.lowShelfDb, m.peakHz, m.peakDb, m.peakQ, m.highShelfDb,
                                          m.glueThresholdDb, m.glueRatio, m.trimDb, m.peakTargetDb, m.loudnessTargetLufs }),
                   (std::vector<float> { r.lowCut, r.lowShelf, r.peakHz, r.peakDb, r.peakQ, r.highShelf,
                                          r.glueT, r.glueR, r.trim, r.peakTarget, r.lufs })) << r.name;
        EXPECT_EQ (m.monoBass, r.mono) << r.name;
    }
}

TEST (TargetModes, SetUpOnceOnTheFirstBlockOfANewIndexAndAfterEveryPrepare)
{
    ChainHarness h ({}, 48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();

    // The limiter ceiling is a mode's peak target less 0.5 dB. For CD, -0.3 dB becomes -0.8 dB, a
    // gain of about 0.912.
    const auto ceilingOf = [] (int mode) { return juce::Decibels::decibelsToGain (targetModeTable[(size_t) mode].peakTargetDb - 0.5f); };

    h.run (block);
    EXPECT_EQ (h.report().targetModeSetups, 1);
    EXPECT_FLOAT_EQ (h.report().limiterCeiling, ceilingOf (0));
    h.run (block);
    EXPECT_EQ (h.report().targetModeSetups, 1);

    h.controls.mode = 5;
    h.run (block);
    EXPECT_EQ (h.report().targetModeSetups, 2);
    EXPECT_FLOAT_EQ (h.report().limiterCeiling, ceilingOf (5));
    h.run (block);
    EXPECT_EQ (h.report().targetModeSetups, 2);

    // Preparing again counts as a new setup even though the mode index has not changed.
    h.prepare (96000.0, 256);
    h.run (block);
    EXPECT_EQ (h.report().targetModeSetups, 3);
}

TEST (TargetModes, TrimRampsInDecibelsOver1500ms)
{
    // A quiet 1 kHz tone sees only the trim change between CD (+3 dB) and Streaming (0 dB):
    // both curves are flat there and the glue stays below its knee.
    const double rate = 48000.0;
    // Blocks are 10 ms, so the 72000-sample ramp is 150 blocks.
    const int block = 480;
    MasteringChain::Controls controls;
    controls.limiter = false;
    ChainHarness h (controls, rate, block);
    auto settle = Signals::sine (2, 48000, 1000.0, rate, 0.02f);
    h.run (settle);

    h.controls.mode = 5;
    const int rampSamples = (int) (1.5 * rate);
    auto tone = Signals::sine (2, rampSamples + 48000, 1000.0, rate, 0.02f);
    const auto input = tone;
    h.run (tone);

    const int L = h.latency();
    // The output is read past the chain's latency L and compared with the input's first block. The
    // tone's level is constant, so any difference is the chain's gain.
    auto levelDb = [&] (int blockIndex) {
        const int start = blockIndex * block + L;
        return juce::Decibels::gainToDecibels (tone.getRMSLevel (0, start, block) / input.getRMSLevel (0, 0, block));
    };

    // Block 200 lies half a second after the ramp has ended, giving the settled Streaming level.
    const float streamingDb = levelDb ((rampSamples + 24000) / block);
    for (int b = 1; b < rampSamples / block; b += 10)
    {
        // After b + 1 blocks of the ramp the trim has moved (b + 1) × block / rampSamples of 3 dB.
        const float expected = streamingDb + 3.0f * (1.0f - (float) ((b + 1) * block) / (float) rampSamples);
        EXPECT_NEAR (levelDb (b), expected, 0.06f) << "block " << b;
    }
    EXPECT_NEAR (levelDb (rampSamples / block + 2), streamingDb, 0.02f);
}

TEST (ModeEqFilters, StatesSurviveAModeChange)
{
    auto signal = Signals::noise (2, 1024, 0.5f, 41);
    ModeEq continuous, switched;
    for (auto* eq : { &continuous, &switched })
    {
        eq->prepare (44100.0, 512);
        eq->setMode (targetModeTable[3]);
    }

    // Setting the same mode between two halves must leave the filter states untouched, so the
    // split run matches the continuous one sample for sample.
    auto a = signal, b = signal;
    continuous.process (viewOf (a));
    switched.process (viewOf (b, 0, 512));
    switched.setMode (targetModeTable[3]);
    switched.process (viewOf (b, 512, 512));
    EXPECT_EQ (Signals::maxAbsDifference (a, b), 0.0f);
}

TEST (MonoBassStage, VinylMakesTheLowsMonoAndLetsTheSidePassHigher)
{
    const double rate = 48000.0;
    // The input is a pure side sine, with the right channel the negated left. The side (L - R) / 2
    // is measured over the second half second, after settling. It is divided by the RMS of a 0.05
    // sine, so 0 dB means the side passed unchanged.
    auto sideLevelDb = [rate] (int mode, double hz)
    {
        MasteringChain::Controls controls;
        controls.mode = mode;
        controls.limiter = false;
        ChainHarness h (controls, rate);
        auto audio = Signals::sine (2, 48000, hz, rate, 0.05f);
        audio.applyGain (1, 0, audio.getNumSamples(), -1.0f);   // pure side
        h.run (audio);
        juce::AudioBuffer<float> side (1, 24000);
        for (int i = 0; i < 24000; ++i)
            side.setSample (0, i, 0.5f * (audio.getSample (0, 24000 + i) - audio.getSample (1, 24000 + i)));
        return juce::Decibels::gainToDecibels (side.getRMSLevel (0, 0, 24000) / (0.05f / std::sqrt (2.0f)));
    };

    const float vinylLow = sideLevelDb (3, 40.0), vinylHigh = sideLevelDb (3, 5000.0);
    EXPECT_LT (vinylLow - vinylHigh, -30.0f);
    EXPECT_NEAR (sideLevelDb (5, 40.0) - sideLevelDb (5, 5000.0), 0.0f, 2.0f);   // Streaming keeps the side
    EXPECT_GT (vinylHigh, -3.0f);
}

TEST (MonoBassStage, StreamingStopsItAtTheNextBlock)
{
    MasteringChain::Controls vinyl;
    vinyl.mode = 3;
    ChainHarness h (vinyl);
    auto audio = Signals::sine (2, 24000, 40.0, 48000.0, 0.1f);
    audio.applyGain (1, 0, audio.getNumSamples(), -1.0f);
    h.run (audio);
    // Measured at the last sample, after half a second of Vinyl.
    const float sideWithVinyl = std::abs (audio.getSample (0, 23999) - audio.getSample (1, 23999));

    h.controls.mode = 5;
    auto next = Signals::sine (2, 512, 40.0, 48000.0, 0.1f);
    next.applyGain (1, 0, 512, -1.0f);
    h.run (next);
    // The first samples of the next block carry side content again (through the delays).
    float sideAfter = 0.0f;
    for (int i = 0; i < 512; ++i)
        sideAfter = std::max (sideAfter, std::abs (next.getSample (0, i) - next.getSample (1, i)));
    EXPECT_LT (sideWithVinyl, 0.01f);
    EXPECT_GT (sideAfter, 0.05f);
}

TEST (MonoBassStage, SumsBelowTheCornerWhenDrivenDirectly)
{
    MonoBass bass;
    bass.prepare (44100.0, 512);
    auto audio = Signals::sine (2, 44100, 30.0, 44100.0, 0.5f);
    // The left is at 0.5 and the right at -0.25, so the 30 Hz tone carries both mid and side. Only
    // the second half is checked, leaving time for the filters to settle.
    audio.applyGain (1, 0, audio.getNumSamples(), -0.5f);
    bass.process ({ audio.getWritePointer (0), audio.getWritePointer (1), audio.getNumSamples() });
    float worst = 0.0f;
    for (int i = 22050; i < 44100; ++i)
        worst = std::max (worst, std::abs (audio.getSample (0, i) - audio.getSample (1, i)));
    EXPECT_LT (worst, 0.02f);   // the input side was 0.375
}
