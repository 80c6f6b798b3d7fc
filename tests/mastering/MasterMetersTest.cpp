#include "../support/ChainHarness.h"
#include "../support/Ebur128Reference.h"
#include "../support/Songs.h"
#include "mastering/MasterMeters.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

// The master and original meters, alone and at the end of the mastering chain, against
// libebur128 run on the same audio.
namespace
{
    constexpr float inf = std::numeric_limits<float>::infinity();

    juce::AudioBuffer<float> stretch (const juce::AudioBuffer<float>& audio, int start, int end)
    {
        juce::AudioBuffer<float> s (audio.getNumChannels(), end - start);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            s.copyFrom (c, 0, audio, c, start, end - start);
        return s;
    }

    // The first `count` channels.
    juce::AudioBuffer<float> channels (const juce::AudioBuffer<float>& audio, int count)
    {
        juce::AudioBuffer<float> out (count, audio.getNumSamples());
        for (int c = 0; c < count; ++c)
            out.copyFrom (c, 0, audio, c, 0, audio.getNumSamples());
        return out;
    }

    // libebur128 over a whole buffer; momentary and short-term are those of its last 400 ms and 3 s.
    struct Reference
    {
        double momentary = 0.0, shortTerm = 0.0, integrated = 0.0, range = 0.0;
        double truePeakDb[2] = { -HUGE_VAL, -HUGE_VAL };
    };

    Reference reference (const juce::AudioBuffer<float>& audio, double rate)
    {
        const auto state = Ebur128Reference::measured (audio, rate, EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK, 0);
        Reference ref;
        ebur128_loudness_momentary (state.get(), &ref.momentary);
        ebur128_loudness_shortterm (state.get(), &ref.shortTerm);
        ebur128_loudness_global (state.get(), &ref.integrated);
        ebur128_loudness_range (state.get(), &ref.range);
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            double peak = 0.0;
            ebur128_true_peak (state.get(), (unsigned) c, &peak);
            ref.truePeakDb[c] = 20.0 * std::log10 (peak);
        }
        return ref;
    }

    ConstStereoView viewOf (const juce::AudioBuffer<float>& audio, int start, int n)
    {
        return { audio.getReadPointer (0, start), audio.getNumChannels() > 1 ? audio.getReadPointer (1, start) : nullptr, n };
    }

    // The master's held values (integrated, range, true peak per channel) and the original's
    // integrated value against libebur128 on the same stretches.
    void expectHeldValuesAgree (const MasterMeters::Readings& r, const Reference& master, const Reference& original, int channelCount)
    {
        EXPECT_NEAR (r.integratedLufs, master.integrated, 0.1);
        EXPECT_NEAR (r.rangeLu, master.range, 1.0);
        EXPECT_NEAR (r.truePeakDb[0], master.truePeakDb[0], 0.2);
        if (channelCount == 2)
            EXPECT_NEAR (r.truePeakDb[1], master.truePeakDb[1], 0.2);
        else
            EXPECT_EQ (r.truePeakDb[1], -inf);
        EXPECT_NEAR (r.originalIntegratedLufs, original.integrated, 0.1);
        EXPECT_EQ (r.channels, channelCount);
    }
}

// Two different signals for the original and the master, so a swap shows; the master's right
// channel 6 dB below its left, so a swap of the true peaks shows too.
TEST (MasterMeters, ReadTheMasterAndTheOriginalApart)
{
    const double rate = 48000.0;
    const auto original2 = Songs::make ({ { 4.0, -30.0f }, { 8.0, -24.0f, -50.0f } }, rate, 21);
    auto master2 = Songs::make ({ { 4.0, -16.0f, -40.0f }, { 8.0, -9.0f } }, rate, 22);
    master2.applyGain (1, 0, master2.getNumSamples(), 0.5f);

    for (int channelCount : { 2, 1 })
    {
        SCOPED_TRACE (testing::Message() << channelCount << " channel(s)");
        const auto original = channels (original2, channelCount);
        const auto master = channels (master2, channelCount);

        MasterMeters meters;
        meters.prepare (rate);
        for (int start = 0; start < master.getNumSamples(); start += 480)
            meters.measure (viewOf (original, start, 480), viewOf (master, start, 480));

        // 12 s is a whole number of steps: momentary and short-term are those of the last 400 ms and 3 s.
        const auto& r = meters.readings();
        const auto m = reference (master, rate), o = reference (original, rate);
        expectHeldValuesAgree (r, m, o, channelCount);
        EXPECT_NEAR (r.momentaryLufs, m.momentary, 0.1);
        EXPECT_NEAR (r.shortTermLufs, m.shortTerm, 0.1);
        EXPECT_NEAR (r.originalShortTermLufs, o.shortTerm, 0.1);
    }
}

// reset() at a fall from loud to quiet: the held values start again from nothing and then
// describe only what follows; momentary and short-term (master and original) carry on exactly
// as on meters that were not reset.
TEST (MasterMeters, ResetStartsTheHeldValuesAgainWhileMomentaryCarriesOn)
{
    const double rate = 48000.0;
    const int block = 480, resetAt = 6 * 48000;
    const auto master = Songs::make ({ { 6.0, -10.0f, -40.0f }, { 6.0, -24.0f }, { 6.0, -30.0f, -45.0f } }, rate, 23);
    const auto original = Songs::make ({ { 6.0, -18.0f }, { 12.0, -28.0f, -50.0f } }, rate, 24);

    MasterMeters reset, carriedOn;
    reset.prepare (rate);
    carriedOn.prepare (rate);
    int differentBlocks = 0;
    for (int start = 0; start < master.getNumSamples(); start += block)
    {
        if (start == resetAt)
        {
            reset.reset();
            const auto& r = reset.readings();
            EXPECT_EQ (r.integratedLufs, -inf);
            EXPECT_EQ (r.rangeLu, -inf);   // shown as --.- until three seconds are heard again
            EXPECT_EQ (r.truePeakDb[0], -inf);
            EXPECT_EQ (r.truePeakDb[1], -inf);
            EXPECT_EQ (r.originalIntegratedLufs, -inf);
            EXPECT_EQ (r.momentaryLufs, carriedOn.readings().momentaryLufs);
            EXPECT_GT (r.momentaryLufs, -20.0f);
        }
        reset.measure (viewOf (original, start, block), viewOf (master, start, block));
        carriedOn.measure (viewOf (original, start, block), viewOf (master, start, block));
        const auto &a = reset.readings(), &b = carriedOn.readings();
        differentBlocks += a.momentaryLufs != b.momentaryLufs || a.shortTermLufs != b.shortTermLufs
                        || a.originalShortTermLufs != b.originalShortTermLufs;
    }
    EXPECT_EQ (differentBlocks, 0);

    const auto end = master.getNumSamples();
    expectHeldValuesAgree (reset.readings(), reference (stretch (master, resetAt, end), rate),
                           reference (stretch (original, resetAt, end), rate), 2);
}

// The chain at its default controls: Report::meters against libebur128 on the chain's output
// and on its input as the meters hear it, delayed by the chain's latency to line up with the
// output. Then Controls::resetMeters for one block halfway (inside a step at 44.1 kHz, on a
// step boundary at 48 kHz), and the same from there on.
TEST (MasterMeters, ChainReportsWhatLibebur128MeasuresOnItsOutputAndInput)
{
    struct Setup { double rate; int channelCount; };
    for (const auto [rate, channelCount] : { Setup { 44100.0, 2 }, Setup { 48000.0, 1 } })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz, " << channelCount << " channel(s)");
        const auto input = channels (Songs::make ({ { 3.0, -12.0f }, { 2.0, -20.0f, -45.0f }, { 3.0, -14.0f },
                                                    { 4.0, -28.0f }, { 4.0, -22.0f, -50.0f } }, rate, 31),
                                     channelCount);
        const int total = input.getNumSamples();   // 16 s: a whole number of steps
        const int block = 512;
        const int resetAt = (int) (8.0 * rate) / block * block;

        ChainHarness harness ({}, rate, block, channelCount);
        auto output = input;
        MasterMeters::Readings beforeReset {};
        for (int start = 0; start < total; start += block)
        {
            const int n = std::min (block, total - start);
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), channelCount, start, n);
            auto controls = harness.controls;
            controls.resetMeters = start == resetAt;
            const auto& report = harness.chain.process (view, channelCount, controls);
            if (start + n == resetAt)
                beforeReset = report.meters;
        }
        const auto& after = harness.report().meters;

        // The original as the meters hear it: aligned with the output.
        const int latency = harness.latency();
        ASSERT_GT (latency, 0);
        juce::AudioBuffer<float> original (channelCount, total);
        original.clear();
        for (int c = 0; c < channelCount; ++c)
            original.copyFrom (c, latency, input, c, 0, total - latency);

        {
            SCOPED_TRACE ("before the reset");
            expectHeldValuesAgree (beforeReset, reference (stretch (output, 0, resetAt), rate),
                                   reference (stretch (original, 0, resetAt), rate), channelCount);
        }
        {
            SCOPED_TRACE ("after the reset");
            expectHeldValuesAgree (after, reference (stretch (output, resetAt, total), rate),
                                   reference (stretch (original, resetAt, total), rate), channelCount);
        }
        const auto wholeOutput = reference (output, rate), wholeOriginal = reference (original, rate);
        EXPECT_NEAR (after.momentaryLufs, wholeOutput.momentary, 0.1);
        EXPECT_NEAR (after.shortTermLufs, wholeOutput.shortTerm, 0.1);
        EXPECT_NEAR (after.originalShortTermLufs, wholeOriginal.shortTerm, 0.1);
    }
}
