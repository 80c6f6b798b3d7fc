// KEL AI's promise: the master lands on the target's loudness goal, played once through as a
// host plays it and rendered after listening alike, or stops at the limiting budget and says
// so. Measured with libebur128.
#include "../support/ChainHarness.h"
#include "../support/Ebur128Reference.h"
#include "../support/Songs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    MasteringChain::Controls kelOn (int mode)
    {
        MasteringChain::Controls c;
        c.kel = true;
        c.mode = mode;
        return c;
    }

    // The master as the host receives it, without the chain's latency at the start.
    juce::AudioBuffer<float> aligned (const juce::AudioBuffer<float>& out, int latency)
    {
        juce::AudioBuffer<float> a (out.getNumChannels(), out.getNumSamples() - latency);
        for (int c = 0; c < out.getNumChannels(); ++c)
            a.copyFrom (c, 0, out, c, latency, a.getNumSamples());
        return a;
    }

    struct Mastered
    {
        double lufs;
        ListenAnalyzer::Result analysis;
        juce::AudioBuffer<float> audio;
    };

    // Played once, KEL AI listening as it goes.
    Mastered singlePass (const juce::AudioBuffer<float>& song, MasteringChain::Controls controls, double rate)
    {
        ChainHarness chain (controls, rate, 512, song.getNumChannels());
        const auto out = aligned (chain.processed (song), chain.latency());
        return { Ebur128Reference::integratedLufs (out, rate), chain.analysis(), out };
    }

    // Listened to once, then rendered with the result held, as kelvane-render does by default.
    // The chain prepared again after listening, as a render is.
    struct ListenFirst
    {
        ListenFirst (const juce::AudioBuffer<float>& song, MasteringChain::Controls controls, double rate)
            : chain (controls, rate, 512, song.getNumChannels()), source (song), sampleRate (rate)
        {
            chain.processed (song);
        }

        Mastered render (bool limiter = true)
        {
            chain.controls.holdAnalysis = true;
            chain.controls.limiter = limiter;
            chain.prepare (sampleRate, 512);
            const auto out = aligned (chain.processed (source), chain.latency());
            return { Ebur128Reference::integratedLufs (out, sampleRate), chain.analysis(), out };
        }

        ChainHarness chain;
        const juce::AudioBuffer<float>& source;
        double sampleRate;
    };

    // A song in the shape most songs have: a quiet intro, verse, chorus 6 dB up, a quiet bridge,
    // the chorus again, an outro.
    juce::AudioBuffer<float> popSong (double rate, float punch = 1.0f)
    {
        return Songs::band ({ { 6.0, -34.0f }, { 15.0, -24.0f }, { 15.0, -18.0f }, { 8.0, -30.0f },
                              { 15.0, -18.0f }, { 6.0, -28.0f } }, rate, 5, punch);
    }

    // 400 ms loudness every 100 ms, as BS.1770's gating blocks.
    std::vector<double> blockLoudness (const juce::AudioBuffer<float>& audio, double rate)
    {
        Ebur128Reference::State state (ebur128_init ((unsigned) audio.getNumChannels(), (unsigned long) rate, EBUR128_MODE_M),
                                       [] (ebur128_state* s) { ebur128_destroy (&s); });
        const int hop = (int) (rate / 10);
        std::vector<float> interleaved ((size_t) (hop * audio.getNumChannels()));
        std::vector<double> blocks;
        for (int start = 0; start + hop <= audio.getNumSamples(); start += hop)
        {
            for (int i = 0; i < hop; ++i)
                for (int c = 0; c < audio.getNumChannels(); ++c)
                    interleaved[(size_t) (i * audio.getNumChannels() + c)] = audio.getSample (c, start + i);
            ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) hop);
            double m = -HUGE_VAL;
            if (start >= 3 * hop && ebur128_loudness_momentary (state.get(), &m) == EBUR128_SUCCESS)
                blocks.push_back (m);
        }
        return blocks;
    }
}

TEST (LoudnessGoal, EveryTargetLandsOnItsGoalInOnePassAndAgreesWithListeningFirst)
{
    // Played once through, the song lands on the goal (or where KEL AI says the budget held
    // it), as the whole-song forecast after listening does. A render measures that master and
    // corrects the last tenths, so a listen-first render lands within 0.2 LU of the promise
    // (kelvane-render's tests): a single pass within 0.5 LU of the promise agrees with it.
    const double rate = 48000.0;
    const auto song = popSong (rate, 0.5f);
    for (int mode = 0; mode < numTargetModes; ++mode)
    {
        const auto& target = targetModeTable[(size_t) mode];
        const double goal = target.loudnessTargetLufs;
        SCOPED_TRACE (target.name);

        const auto once = singlePass (song, kelOn (mode), rate);
        ListenFirst listened (song, kelOn (mode), rate);
        const auto rendered = listened.render();
        const double promised = goal - rendered.analysis.heldLu;

        EXPECT_NEAR (once.lufs, promised, 0.5);
        EXPECT_LE (once.lufs, goal + 0.5);
        EXPECT_NEAR (rendered.lufs, promised, 0.6);   // before the render's correction
    }
}

TEST (LoudnessGoal, AnySampleRateAndMonoLandInOnePass)
{
    struct Case { double rate; int channels; };
    for (const auto [rate, channels] : { Case { 8000.0, 2 }, Case { 44100.0, 1 }, Case { 192000.0, 2 } })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels");
        // As loud in mono as in stereo.
        const float lift = channels == 1 ? 3.0f : 0.0f;
        auto song = Songs::band ({ { 15.0, -24.0f + lift }, { 15.0, -17.0f + lift }, { 10.0, -26.0f + lift } }, rate, 5, 0.5f);
        if (channels == 1)
            song.setSize (1, song.getNumSamples(), true);
        const auto once = singlePass (song, kelOn (5), rate);
        EXPECT_EQ (once.analysis.held, TrimForecast::Held::no);
        EXPECT_NEAR (once.lufs, targetModeTable[5].loudnessTargetLufs, 0.5);
    }
}

TEST (LoudnessGoal, AVeryDynamicSongStopsAtTheBudgetAndSaysSo)
{
    // Drums far above the rest, pushed to Club's -9 LUFS: the limiter would have to flatten
    // them. KEL AI stops where the limiter takes the budget from the loudest section.
    const double rate = 48000.0;
    const int club = 4;
    const auto song = Songs::band ({ { 10.0, -30.0f }, { 20.0, -22.0f }, { 10.0, -30.0f } }, rate, 7, 6.0f);
    ListenFirst listened (song, kelOn (club), rate);
    const auto limited = listened.render (true);
    const auto unlimited = listened.render (false);   // the same trim, the limiter switched off

    const auto& result = limited.analysis;
    ASSERT_EQ (result.held, TrimForecast::Held::byLimitingBudget);
    EXPECT_GT (result.heldLu, 0.5f);
    EXPECT_LT (limited.lufs, targetModeTable[club].loudnessTargetLufs - 0.5);
    EXPECT_NEAR (limited.lufs, targetModeTable[club].loudnessTargetLufs - result.heldLu, 0.3);

    // The limiter takes the budget from the loudest three seconds, measured here as the 30
    // loudest gating blocks with the limiter out and in.
    const auto off = blockLoudness (unlimited.audio, rate), on = blockLoudness (limited.audio, rate);
    std::vector<size_t> order (off.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return off[a] > off[b]; });
    double before = 0.0, after = 0.0;
    for (size_t k = 0; k < 30; ++k)
    {
        before += std::pow (10.0, off[order[k]] / 10.0);
        after += std::pow (10.0, on[order[k]] / 10.0);
    }
    EXPECT_NEAR (10.0 * std::log10 (before / after), targetModeTable[club].limitingBudgetLu, 0.5);
    EXPECT_NEAR (result.limitingLu, targetModeTable[club].limitingBudgetLu, 0.1);
}

TEST (LoudnessGoal, ALoopedChorusStaysPut)
{
    // A host looping the loudest section, over and over: once it has been heard the trim holds.
    const double rate = 48000.0;
    const auto chorus = Songs::band ({ { 6.0, -18.0f } }, rate, 9);
    ChainHarness chain (kelOn (5), rate, 512);
    std::vector<float> trims;
    juce::AudioBuffer<float> lastLoops (2, 0);
    for (int loop = 0; loop < 12; ++loop)
    {
        auto out = chain.processed (chorus);
        trims.push_back (chain.analysis().autoTrimDb);
        if (loop == 8)
            lastLoops.setSize (2, 3 * chorus.getNumSamples());
        if (loop >= 9)
            for (int c = 0; c < 2; ++c)
                lastLoops.copyFrom (c, (loop - 9) * chorus.getNumSamples(), out, c, 0, chorus.getNumSamples());
    }
    for (size_t i = 4; i < trims.size(); ++i)
        EXPECT_EQ (trims[i], trims[3]) << "loop " << i;
    EXPECT_NEAR (Ebur128Reference::integratedLufs (lastLoops, rate), targetModeTable[5].loudnessTargetLufs, 0.5);
}

TEST (LoudnessGoal, ASingleLoudHitInAQuietSongDoesNotMakeTheTrimPump)
{
    // One hit 20 dB over quiet music, 20 s in: the trim goes on as it would without it, within
    // a hysteresis step or so.
    const double rate = 48000.0;
    const auto song = Songs::band ({ { 40.0, -26.0f } }, rate, 11);
    auto hit = song;
    const int at = (int) (20.0 * rate);
    for (int i = 0; i < (int) (0.05 * rate); ++i)
        for (int c = 0; c < 2; ++c)
            hit.setSample (c, at + i, hit.getSample (c, at + i) + 0.9f * (float) std::exp (-i / (0.01 * rate)));

    const auto trimsOf = [&] (juce::AudioBuffer<float> audio) {
        ChainHarness chain (kelOn (5), rate, 512);
        std::vector<float> trims;
        const int window = (int) (3.0 * rate);
        for (int start = 0; start < audio.getNumSamples(); start += window)
        {
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), 2, start, std::min (window, audio.getNumSamples() - start));
            chain.run (part);
            trims.push_back (chain.analysis().autoTrimDb);
        }
        return trims;
    };
    const auto plain = trimsOf (song), withHit = trimsOf (hit);
    ASSERT_EQ (plain.size(), withHit.size());
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_NEAR (withHit[i], plain[i], 0.75f) << "window " << i;
}
