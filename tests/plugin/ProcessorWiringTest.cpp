/*
 * Runs the same song through the processor, set through its parameters, and through a ChainHarness
 * given the matching Controls, and expects identical samples and telemetry copied from the chain's
 * analysis and report. A second test presses relisten from another thread in a tight loop while
 * audio runs, and accepts either listen state as long as every sample stays finite.
 */
#include "../support/ChainHarness.h"
#include "../support/ProcessorHarness.h"
#include "../support/Signals.h"
#include "../support/Songs.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <thread>

// The processor only wires: parameters become the chain's controls, the chain's report becomes
// the editor's telemetry.

TEST (ProcessorWiring, ParametersDriveTheChainAndItsReportReachesTheTelemetry)
{
    const double rate = 48000.0;
    const auto song = Songs::make ({ { 4.0, -14.0f, -62.0f }, { 3.5, -40.0f, -62.0f }, { 3.5, -12.0f, -62.0f } }, rate);

    ProcessorHarness plugin (rate, 480);
    plugin.set (ParamId::kel, 1.0f);
    // Mode is set by index in real units: 2 here is the same target as controls.mode = 2 below.
    plugin.set (ParamId::mode, 2.0f);
    plugin.set (ParamId::drive, 7.0f);
    plugin.set (ParamId::input, 2.0f);
    plugin.processor.prepareToPlay (rate, 480);   // start at these values, as the chain does

    MasteringChain::Controls controls;
    controls.kel = true;
    controls.mode = 2;
    controls.drive = 7.0f;
    controls.inputDb = 2.0f;
    ChainHarness chain (controls, rate, 480);

    auto throughPlugin = song, throughChain = song;
    plugin.run (throughPlugin);
    chain.run (throughChain);
    // An exact zero: any rounding the processor added between its parameters and the chain would
    // show here.
    EXPECT_EQ (Signals::maxAbsDifference (throughPlugin, throughChain), 0.0f);

    const auto& t = plugin.processor.telemetry;
    const auto& analysis = chain.analysis();
    // Asserted first, so the telemetry is compared against a finished analysis.
    ASSERT_TRUE (analysis.isRemastered());
    EXPECT_EQ (t.listenState.load(), (int) analysis.state);
    EXPECT_EQ (t.crestDb.load(), analysis.crestDb);
    EXPECT_EQ (t.hissDb.load(), analysis.hissDb);
    EXPECT_EQ (t.sectionLevelDb.load(), analysis.sectionLevelDb);
    EXPECT_EQ (t.autoDehiss.load(), analysis.autoDehiss);
    EXPECT_EQ (t.autoRevive.load(), analysis.autoRevive);
    EXPECT_EQ (t.autoDrive.load(), analysis.autoDrive);
    EXPECT_EQ (t.autoWarmth.load(), analysis.autoWarmth);
    EXPECT_EQ (t.autoTrimDb.load(), analysis.autoTrimDb);
    EXPECT_EQ (t.glueGainReductionDb.load(), chain.report().glueGainReductionDb);
    EXPECT_EQ (t.limiterGainReductionDb.load(), chain.report().limiterGainReductionDb);
    EXPECT_GE (t.outputPeak.load(), chain.report().outputPeak);   // the meter holds and decays
}

TEST (ProcessorWiring, RelistenFromAnotherThreadInATightLoop)
{
    const double rate = 48000.0;
    ProcessorHarness h (rate, 480);
    h.set (ParamId::kel, 1.0f);
    std::atomic<bool> running { true };
    // Races relisten against the audio processing in h.run for the whole song.
    std::thread button ([&] { while (running.load()) h.processor.relisten(); });

    auto song = Songs::make ({ { 8.0, -16.0f, -60.0f } }, rate);
    h.run (song);
    running = false;
    button.join();

    const int s = h.processor.telemetry.listenState.load();
    // Where the last press lands is not known, so either state passes.
    EXPECT_TRUE (s == (int) ListenState::Listening || s == (int) ListenState::Remastered);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < song.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (song.getSample (c, i)));
}
