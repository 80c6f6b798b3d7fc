// What hosts really send: bursts of NaN, infinities and absurd values in the middle of a song.
#include "../support/ChainHarness.h"
#include "../support/Songs.h"
#include "dsp/InputGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
    constexpr double rate = 48000.0;

    // A song the analysis takes a result from: quiet intro, loud verse, a hissy quiet part.
    juce::AudioBuffer<float> song (int channels)
    {
        auto stereo = Songs::make ({ { 2.0, -30.0f, -60.0f }, { 6.0, -12.0f, -60.0f }, { 3.0, -34.0f, -48.0f } }, rate);
        if (channels == 2)
            return stereo;
        juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
        mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
        return mono;
    }

    struct Burst
    {
        const char* name;
        float value;
        double atSeconds;
        int length;
        int channel;      // -1: every channel
        int channels;
        bool kel;
        // Long enough that KEL AI hears a dropout in the music: its trim may then take a
        // different step of its hysteresis, so the master need not come back bit for bit.
        bool analysisMissesMusic = false;
    };

    int countNonFinite (const juce::AudioBuffer<float>& audio)
    {
        int count = 0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                count += std::isfinite (audio.getSample (c, i)) ? 0 : 1;
        return count;
    }

    // Samples after `from` until the two outputs stay within -60 dBFS of each other.
    int samplesUntilAgreeing (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
    {
        int last = from;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = from; i < a.getNumSamples(); ++i)
                if (std::abs (a.getSample (c, i) - b.getSample (c, i)) > 1.0e-3f)
                    last = std::max (last, i);
        return last - from;
    }
}

TEST (NonFiniteInput, BurstsAreSilencedAndTheChainRecoversWithinASecond)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Burst bursts[] = {
        { "ten NaN one second in, stereo, KEL AI on", nan, 1.0, 10, -1, 2, true },
        { "ten NaN in the loud part, left only", nan, 4.0, 10, 0, 2, true },
        { "NaN at the very first sample", nan, 0.0, 1, -1, 2, true },
        { "a tenth of a second of +inf, KEL AI off", inf, 4.0, 4800, -1, 2, false },
        { "-inf on the right only", -inf, 3.0, 100, 1, 2, true },
        { "1e30 in the loud part", 1.0e30f, 5.0, 64, -1, 2, true },
        { "-1e30 mono", -1.0e30f, 5.0, 64, 0, 1, true },
        { "NaN mono, KEL AI off", nan, 1.0, 10, 0, 1, false },
        { "half a second of NaN while listening", nan, 3.5, 24000, -1, 2, true, true },
        { "half a second of NaN after the analysis finished", nan, 9.5, 24000, -1, 2, true },
    };

    for (const auto& burst : bursts)
    {
        SCOPED_TRACE (burst.name);
        MasteringChain::Controls controls;
        controls.kel = burst.kel;

        const auto clean = song (burst.channels);
        auto damaged = clean;
        const int at = (int) (burst.atSeconds * rate);
        for (int c = 0; c < burst.channels; ++c)
            if (burst.channel < 0 || burst.channel == c)
                for (int i = at; i < at + burst.length; ++i)
                    damaged.setSample (c, i, burst.value);

        // A burst before any music is silence before the song: the song then starts after it.
        auto undamaged = clean;
        if (at == 0)
            for (int c = 0; c < burst.channels; ++c)
                if (burst.channel < 0 || burst.channel == c)
                    undamaged.clear (c, 0, burst.length);

        ChainHarness reference (controls, rate, 512, burst.channels), hit (controls, rate, 512, burst.channels);
        const auto expected = reference.processed (undamaged);
        const auto got = hit.processed (damaged);

        EXPECT_EQ (countNonFinite (got), 0);
        EXPECT_EQ (got.getNumSamples(), expected.getNumSamples());

        // Back to the undamaged song's output within a second of the burst's end.
        const int burstEnd = at + burst.length + hit.latency();
        if (! burst.analysisMissesMusic)
            EXPECT_LT (samplesUntilAgreeing (got, expected, burstEnd), (int) rate);

        // The analysis heard the song, not the burst: neither the silence it became nor, for a
        // long one, a dropout in the music.
        const auto& a = hit.analysis();
        const auto& b = reference.analysis();
        EXPECT_EQ (a.state, b.state);
        // The trim also follows the master as it was played, which the burst's silence touched.
        EXPECT_NEAR (a.autoTrimDb, b.autoTrimDb, burst.analysisMissesMusic ? 0.5f : 0.25f);
        EXPECT_NEAR (a.autoDrive, b.autoDrive, 0.05f);
        EXPECT_NEAR (a.autoDehiss, b.autoDehiss, 1.0f);
        EXPECT_NEAR (a.autoRevive, b.autoRevive, 1.0f);
        EXPECT_NEAR (a.hissDb, b.hissDb, 0.5f);
    }
}

TEST (NonFiniteInput, ACleanBlockPassesUntouched)
{
    // Everything up to +60 dBFS is audio, however hot; only what lies beyond is silenced.
    juce::AudioBuffer<float> hot (1, 6);
    const float values[] = { 999.0f, -1000.0f, 0.0f, 1.0e-30f, -1.0e-38f, 1000.5f };
    for (int i = 0; i < 6; ++i)
        hot.setSample (0, i, values[i]);
    EXPECT_EQ (InputGuard::clean (hot.getWritePointer (0), 5), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (hot.getSample (0, i), values[i]);
    EXPECT_EQ (InputGuard::clean (hot.getWritePointer (0), 6), 1);
    EXPECT_EQ (hot.getSample (0, 5), 0.0f);
}
