#include "../support/ChainHarness.h"
#include "../support/Songs.h"
#include "mastering/LoudnessMatch.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// The level-matched comparison: the original, aligned with the master and brought to its
// loudness by a slow match, crossfaded into the output while COMPARE is lit.
namespace
{
    constexpr double rate = 48000.0;
    constexpr float none = -std::numeric_limits<float>::infinity();

    // Music-like material: a chord in sections at the given levels with a kick drum on every
    // beat (120 bpm), the drum's level relative to the chord setting the dynamics.
    juce::AudioBuffer<float> music (const std::vector<Songs::Section>& sections, float drumDb)
    {
        auto song = Songs::make (sections, rate);
        const float drum = juce::Decibels::decibelsToGain (drumDb);
        const int beat = (int) (0.5 * rate);
        for (int start = 0; start < song.getNumSamples(); start += beat)
            for (int i = 0; i < (int) (0.2 * rate) && start + i < song.getNumSamples(); ++i)
            {
                const double t = i / rate;
                const float hit = drum * (float) (std::exp (-t * 25.0) * std::sin (2.0 * M_PI * (55.0 + 90.0 * std::exp (-t * 40.0)) * t));
                for (int c = 0; c < 2; ++c)
                    song.addSample (c, start + i, hit);
            }
        return song;
    }

    // Short-term loudness (libebur128) every 100 ms, from the first full 3 s.
    std::vector<double> shortTermEvery100ms (const juce::AudioBuffer<float>& audio)
    {
        std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
            ebur128_init (2, (unsigned long) rate, EBUR128_MODE_S), [] (ebur128_state* s) { ebur128_destroy (&s); });
        const int step = (int) (rate / 10.0);
        std::vector<float> frames ((size_t) step * 2);
        std::vector<double> values;
        for (int start = 0; start + step <= audio.getNumSamples(); start += step)
        {
            for (int i = 0; i < step; ++i)
                for (int c = 0; c < 2; ++c)
                    frames[(size_t) (2 * i + c)] = audio.getSample (c, start + i);
            ebur128_add_frames_float (state.get(), frames.data(), (size_t) step);
            double lufs = -HUGE_VAL;
            ebur128_loudness_shortterm (state.get(), &lufs);
            values.push_back (start + step >= 3 * (int) rate ? lufs : -HUGE_VAL);
        }
        return values;
    }

    float largestJump (const juce::AudioBuffer<float>& audio, int from, int to)
    {
        float jump = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = std::max (1, from); i < std::min (to, audio.getNumSamples()); ++i)
                jump = std::max (jump, std::abs (audio.getSample (c, i) - audio.getSample (c, i - 1)));
        return jump;
    }

    struct Case
    {
        const char* name;
        int mode;
        bool kel;
        std::vector<Songs::Section> sections;
        float drumDb;
    };
}

TEST (LoudnessMatch, FollowsTheDifferenceSlowlyHoldsInSilenceAndStaysWithinItsLimits)
{
    LoudnessMatch match;
    match.prepare (rate);
    const int step = 4800;

    // A step of the difference from 0 to -6 dB: not there after 100 ms, nearly there after a
    // second, there after two.
    match.update (-14.0f, -8.0f, step);
    EXPECT_GT (match.gainDb(), -6.0f * 0.5f);
    for (int i = 0; i < 9; ++i)
        match.update (-14.0f, -8.0f, step);
    EXPECT_NEAR (match.gainDb(), -6.0f, 0.25f);
    for (int i = 0; i < 10; ++i)
        match.update (-14.0f, -8.0f, step);
    EXPECT_NEAR (match.gainDb(), -6.0f, 0.01f);

    // Near silence on either side holds the last match, however long.
    for (float master : { -75.0f, none })
        for (int i = 0; i < 100; ++i)
            match.update (master, -20.0f, step);
    for (int i = 0; i < 100; ++i)
        match.update (-14.0f, -71.0f, step);
    EXPECT_NEAR (match.gainDb(), -6.0f, 0.05f);

    for (int i = 0; i < 100; ++i)
        match.update (-10.0f, -60.0f, step);
    EXPECT_FLOAT_EQ (match.gainDb(), LoudnessMatch::limitDb);
}

TEST (Compare, TheOriginalPlaysAtTheMastersShortTermLoudness)
{
    const std::vector<Case> cases {
        { "dense mix, CD", 0, false, { { 24.0, -14.0f, -60.0f } }, -12.0f },
        // KEL AI's trim rises gradually at the start of a song and then makes up for it: its
        // songs run long enough for the master to hold still for a while.
        { "quiet dynamic mix, Streaming, KEL AI", 5, true, { { 14.0, -30.0f }, { 44.0, -22.0f } }, -16.0f },
        { "hot mix, Club", 4, false, { { 24.0, -10.0f } }, -6.0f },
        { "verse and chorus, Vinyl, KEL AI", 3, true, { { 12.0, -26.0f }, { 44.0, -18.0f } }, -20.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = music (c.sections, c.drumDb);

        MasteringChain::Controls controls;
        controls.mode = c.mode;
        controls.kel = c.kel;
        ChainHarness masterOnly (controls, rate, 512);
        const auto master = masterOnly.processed (input);

        controls.compare = true;
        ChainHarness comparing (controls, rate, 512);
        const auto compared = comparing.processed (input);
        EXPECT_TRUE (comparing.report().comparing);

        // The master and the original differ in loudness, or the case shows nothing.
        const auto originalLoudness = shortTermEvery100ms (input), masterLoudness = shortTermEvery100ms (master);
        EXPECT_GT (std::abs (masterLoudness.back() - originalLoudness.back()), 2.0);

        // Wherever the master has held its loudness for three seconds (KEL AI's decisions and
        // section changes move it), the comparison plays within 0.5 LU of it.
        const auto heard = shortTermEvery100ms (compared);
        double worst = 0.0;
        int settled = 0, considered = 0;
        for (size_t k = 60; k < heard.size(); ++k, ++considered)
        {
            double drift = 0.0;
            for (size_t j = k - 30; j < k; ++j)
                drift = std::max (drift, std::abs (masterLoudness[j] - masterLoudness[k]));
            if (drift > 0.5)
                continue;
            ++settled;
            worst = std::max (worst, std::abs (heard[k] - masterLoudness[k]));
        }
        EXPECT_GT (settled, considered / 4);
        EXPECT_LE (worst, 0.5);

        // The meters go on measuring the master.
        EXPECT_NEAR (comparing.report().meters.shortTermLufs, masterOnly.report().meters.shortTermLufs, 1e-4);
        EXPECT_NEAR (comparing.report().meters.integratedLufs, masterOnly.report().meters.integratedLufs, 1e-4);
    }
}

TEST (Compare, TheMatchedOriginalIsTheDelayedInputTimesTheMatch)
{
    // Steady material, so the match stands still: the output is the input, the latency later,
    // scaled by the reported match and nothing else (no tube, no curve, no limiter).
    const auto input = music ({ { 14.0, -20.0f } }, -30.0f);
    MasteringChain::Controls controls;
    controls.compare = true;
    controls.mode = 4;
    ChainHarness chain (controls, rate, 256);
    auto output = input;
    chain.run (output);

    const float gain = juce::Decibels::decibelsToGain (chain.report().compareMatchDb);
    EXPECT_GT (std::abs (chain.report().compareMatchDb), 1.0f);
    const int latency = chain.latency();
    float worst = 0.0f, peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = (int) (12.0 * rate); i < input.getNumSamples(); ++i)
        {
            worst = std::max (worst, std::abs (output.getSample (c, i) - gain * input.getSample (c, i - latency)));
            peak = std::max (peak, std::abs (output.getSample (c, i)));
        }
    EXPECT_LT (worst, peak * 1e-4f);
}

TEST (Compare, SwitchingCrossfadesWithoutAStepEitherWay)
{
    // Bass partials move little from one sample to the next, while the target's low cut and the
    // tube shift them: sample for sample the master and the original differ a lot, and a hard
    // switch would jump.
    juce::AudioBuffer<float> input (2, (int) (16.0 * rate));
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const float v = 0.25f * (float) (std::sin (2.0 * M_PI * 45.0 * t) + std::sin (2.0 * M_PI * 70.0 * t + 1.0)
                                         + 0.5 * std::sin (2.0 * M_PI * 110.0 * t + 2.0));
        input.setSample (0, i, v);
        input.setSample (1, i, v);
    }
    MasteringChain::Controls controls;
    controls.mode = 1;
    ChainHarness chain (controls, rate, 512);
    auto output = input;
    const int on = (int) (8.0 * rate), off = (int) (12.0 * rate);
    juce::AudioBuffer<float> first (output.getArrayOfWritePointers(), 2, 0, on);
    juce::AudioBuffer<float> middle (output.getArrayOfWritePointers(), 2, on, off - on);
    juce::AudioBuffer<float> last (output.getArrayOfWritePointers(), 2, off, output.getNumSamples() - off);
    chain.run (first);
    chain.controls.compare = true;
    chain.run (middle);
    EXPECT_TRUE (chain.report().comparing);
    chain.controls.compare = false;
    chain.run (last);
    EXPECT_FALSE (chain.report().comparing);

    MasteringChain::Controls plain;
    plain.mode = 1;
    ChainHarness masterOnly (plain, rate, 512);
    const auto master = masterOnly.processed (input);
    const int window = (int) (0.1 * rate);
    const float gain = juce::Decibels::decibelsToGain (chain.report().compareMatchDb);
    for (int at : { on, off })
    {
        SCOPED_TRACE (at);
        const float own = std::max (largestJump (master, at - window, at + window),
                                    largestJump (output, at + window, at + 3 * window));
        EXPECT_LE (largestJump (output, at - window, at + window), own * 1.05f);

        // What a switch from one sample to the next would jump by here: far more.
        float hard = 0.0f;
        for (int i = at - window; i < at + window; ++i)
            hard = std::max (hard, std::abs (master.getSample (0, i) - gain * input.getSample (0, i - chain.latency())));
        EXPECT_GT (hard, 1.5f * own);
    }
}

TEST (Compare, AfterAChangeOfSettingsTheMatchSettlesInAboutThreeSeconds)
{
    // Output +6 dB at 10 s: the master's short-term loudness climbs for three seconds and the
    // match climbs with it, then holds. (What a listener hears settles later still: the heard
    // short-term loudness is itself an average over three seconds.)
    const auto input = music ({ { 22.0, -20.0f } }, -14.0f);
    MasteringChain::Controls controls;
    controls.compare = true;
    ChainHarness chain (controls, rate, 512);
    const int change = (int) (10.0 * rate);
    auto audio = input;
    juce::AudioBuffer<float> before (audio.getArrayOfWritePointers(), 2, 0, change);
    chain.run (before);
    const float matchBefore = chain.report().compareMatchDb;
    chain.controls.outputDb = 6.0f;

    std::vector<std::pair<double, float>> matches;
    for (int start = change; start + 512 <= audio.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, 512);
        chain.run (block);
        matches.push_back ({ (start + 512 - change) / rate, chain.report().compareMatchDb });
    }
    const float matchAfter = matches.back().second;
    EXPECT_NEAR (matchAfter - matchBefore, 6.0f, 0.1f);

    double settled = 0.0;
    for (auto [t, m] : matches)
        if (std::abs (m - matchAfter) > 0.5f)
            settled = t;
    RecordProperty ("settleSeconds", juce::String (settled, 2).toStdString());
    EXPECT_GT (settled, 1.0);   // slowly: no riding
    EXPECT_LE (settled, 3.5);
}
