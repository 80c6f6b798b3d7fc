#include "RealtimeProbe.h"
#include "../support/ChainHarness.h"
#include "../support/ProcessorHarness.h"
#include "mastering/ReferenceAnalysis.h"
#include "../support/Signals.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

TEST (RealtimeProbe, SeesAllocationsLocksAndFileCalls)
{
    // The probe itself must be able to fail.
    std::mutex m;
    RealtimeProbe::startWatching();
    auto* p = new std::vector<float> (1000);
    { std::lock_guard<std::mutex> g (m); }
    juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelvane-probe.txt").replaceWithText ("x");
    const auto counts = RealtimeProbe::stopWatching();
    delete p;
    EXPECT_GE (counts.allocations, 2);
    EXPECT_GE (counts.locks, 1);
    EXPECT_GE (counts.fileCalls, 1);
}

struct AudioThreadCase
{
    const char* name; bool kel; bool kelauto; int mode; int channels; bool bypassed;
    bool truePeak = false;
    bool damagedInput = false;   // bursts of NaN, infinity and 1e30 inside the watched blocks
};

class AudioThread : public ::testing::TestWithParam<AudioThreadCase> {};

TEST_P (AudioThread, SteadyBlocksNeitherAllocateNorLockNorTouchFiles)
{
    const auto& c = GetParam();
    ProcessorHarness h (48000.0, 512, c.channels);
    h.set (ParamId::kel, c.kel ? 1.0f : 0.0f);
    h.set (ParamId::kelauto, c.kelauto ? 1.0f : 0.0f);
    h.set (ParamId::mode, (float) c.mode);
    h.set (ParamId::dehiss, 80.0f);
    h.set (ParamId::revive, 80.0f);
    h.set (ParamId::truepeak, c.truePeak ? 1.0f : 0.0f);

    auto programme = Signals::noise (c.channels, 48000 * 4, 0.6f, 11);
    if (c.damagedInput)
    {
        const float bursts[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f };
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < 700; ++i)
                programme.setSample (0, 30000 + 50000 * b + i, bursts[b]);
    }
    juce::AudioBuffer<float> first (programme.getArrayOfWritePointers(), c.channels, 0, 512);
    h.run (first, 512, c.bypassed);   // the first block designs the filters

    juce::AudioBuffer<float> rest (programme.getArrayOfWritePointers(), c.channels, 512, programme.getNumSamples() - 512);
    juce::AudioBuffer<float> oversized (rest.getArrayOfWritePointers(), c.channels, 0, 2000);

    RealtimeProbe::startWatching();
    h.run (rest, 512, c.bypassed);
    h.run (oversized, 2000, c.bypassed);
    h.processor.relisten();          // also starts the loudness meters again
    h.run (oversized, 500, c.bypassed);
    h.processor.resetMeters();       // as a click on the readout does
    h.run (oversized, 500, c.bypassed);
    h.processor.setComparing (true);   // COMPARE lit, crossfading in and then playing the original
    h.run (oversized, 256, c.bypassed);
    h.processor.setComparing (false);
    h.run (oversized, 512, c.bypassed);
    const auto counts = RealtimeProbe::stopWatching();

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (counts.fileCalls, 0);
}

INSTANTIATE_TEST_SUITE_P (Chain, AudioThread, ::testing::Values (
    AudioThreadCase { "Defaults", false, true, 0, 2, false },
    AudioThreadCase { "KelManualVinyl", true, false, 3, 2, false },
    AudioThreadCase { "KelAutoStreaming", true, true, 5, 2, false },
    AudioThreadCase { "MonoClub", true, false, 4, 1, false },
    AudioThreadCase { "Bypassed", true, false, 1, 2, true },
    AudioThreadCase { "TruePeakStreaming", true, true, 5, 2, false, true },
    AudioThreadCase { "TruePeakMono", false, true, 0, 1, false, true },
    AudioThreadCase { "DamagedInputWhileListening", true, true, 5, 2, false, true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AudioThreadParameterMoves, RampsAndRedesignsDoNotAllocate)
{
    ProcessorHarness h (48000.0, 256);
    h.set (ParamId::kel, 1.0f);
    h.set (ParamId::kelauto, 0.0f);
    auto block = Signals::noise (2, 256, 0.5f, 12);
    h.run (block);

    for (int i = 0; i < 200; ++i)
    {
        // Parameter values arrive from the host as atomics; they are set outside the watch.
        h.set (ParamId::warmth, (float) (i % 100));
        h.set (ParamId::dehiss, (float) ((i * 7) % 100));
        h.set (ParamId::input, (float) (i % 24 - 12));
        h.set (ParamId::mode, (float) (i % 6));
        h.set (ParamId::limiter, (float) (i % 2));
        h.set (ParamId::truepeak, (float) ((i / 3) % 2));   // switching on picks up the history
        h.set (ParamId::mix, i % 40 < 20 ? 100.0f : 60.0f);   // the dry path stops and restarts

        RealtimeProbe::startWatching();
        h.run (block);
        const auto counts = RealtimeProbe::stopWatching();
        ASSERT_EQ (counts.allocations, 0) << "block " << i;
        ASSERT_EQ (counts.locks, 0) << "block " << i;
        ASSERT_EQ (counts.fileCalls, 0) << "block " << i;
    }
}

TEST (AudioThreadReferenceMatch, HandingWindowsOverAndTakingDesignsBackNeitherAllocatesNorLocks)
{
    // A reference set, the song measured on the matcher's own thread: the audio thread copies
    // each window out, hands it over and picks up new equaliser gains, and that is all it does.
    MasteringChain::Controls controls;
    controls.kel = true;
    controls.mode = 5;
    ChainHarness chain (controls, 48000.0, 512);
    auto song = Signals::noise (2, 48000 * 20, 0.3f, 5);
    const auto fingerprint = ReferenceAnalysis::analyse (song.getArrayOfReadPointers(), 2, song.getNumSamples(), 48000.0, "ref");
    ASSERT_TRUE (fingerprint.fingerprint.has_value());
    chain.chain.setReference (*fingerprint.fingerprint);

    juce::AudioBuffer<float> warmUp (song.getArrayOfWritePointers(), 2, 0, 48000 * 7);
    chain.run (warmUp);   // two windows measured, a design handed back
    juce::AudioBuffer<float> rest (song.getArrayOfWritePointers(), 2, 48000 * 7, 48000 * 13);
    RealtimeProbe::startWatching();
    chain.run (rest);
    chain.relisten();
    chain.run (warmUp);
    const auto counts = RealtimeProbe::stopWatching();

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (counts.fileCalls, 0);
}
