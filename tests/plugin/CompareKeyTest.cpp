#include "../support/ProcessorHarness.h"
#include "../support/Signals.h"
#include "../support/Songs.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

// The COMPARE key seen from the processor: a monitoring aid that is neither a parameter nor
// part of the state, and never reaches an offline render.
namespace
{
    juce::MemoryBlock stateOf (KelvaneProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    const auto song = Songs::make ({ { 6.0, -24.0f, -60.0f } }, 48000.0);
}

TEST (CompareKey, IsNeitherAParameterNorSaved)
{
    ProcessorHarness h;
    const int parameters = h.processor.getParameters().size();
    const auto before = stateOf (h.processor);

    h.processor.setComparing (true);
    auto played = song;
    h.run (played);
    EXPECT_TRUE (h.processor.telemetry.comparing.load());
    EXPECT_EQ (h.processor.getParameters().size(), parameters);
    EXPECT_EQ (stateOf (h.processor), before);

    // A state saved while comparing reopens with the master playing.
    ProcessorHarness reopened;
    const auto saved = stateOf (h.processor);
    reopened.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (reopened.processor.isComparing());
}

TEST (CompareKey, AnOfflineRenderAlwaysGetsTheMaster)
{
    // The same song mastered plainly and with the key lit while the host renders offline:
    // the same bits.
    ProcessorHarness plain, lit;
    plain.processor.setNonRealtime (true);
    lit.processor.setNonRealtime (true);
    lit.processor.setComparing (true);
    const auto master = plain.processed (song);
    const auto rendered = lit.processed (song);
    EXPECT_EQ (Signals::maxAbsDifference (master, rendered), 0.0f);
    EXPECT_FALSE (lit.processor.telemetry.comparing.load());

    // Played in real time, the key does change what is heard.
    ProcessorHarness live;
    live.processor.setComparing (true);
    const auto heard = live.processed (song);
    EXPECT_GT (Signals::maxAbsDifference (master, heard), 0.01f);
    EXPECT_TRUE (live.processor.telemetry.comparing.load());
}
