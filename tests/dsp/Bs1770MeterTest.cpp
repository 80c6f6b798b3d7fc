#include "../support/Songs.h"
#include "dsp/Bs1770Meter.h"
#include "dsp/KWeighting.h"
#include "dsp/TruePeakMeter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

// The BS.1770 / R 128 meters against libebur128, on the EBU Tech 3341 and 3342 test signals
// (made here: 1 kHz stereo sines at the stated levels and durations) and on music-like songs.
// Momentary and short-term values are compared at 100 ms step boundaries, with libebur128 fed
// exactly the same samples up to that boundary.
namespace
{
    constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
    constexpr double inf = std::numeric_limits<double>::infinity();
    using Loudness = Bs1770Meter::Loudness;

    // libebur128's 100 ms step, (rate + 5) / 10 samples.
    int stepOf (double rate) { return (int) (((long) rate + 5) / 10); }

    struct Segment { double seconds; double dbfs; };

    // A 1 kHz sine whose peak level steps through the segments, the same on both channels and
    // continuous in phase. Its samples repeat every rate / gcd (rate, 1000) samples (one period
    // at 48 kHz, ten at 44.1 kHz), so they are worked out once.
    juce::AudioBuffer<float> steppedSine (const std::vector<Segment>& segments, double rate)
    {
        const long r = (long) rate, hz = 1000;
        const long period = r / std::gcd (r, hz);
        std::vector<double> cycle ((size_t) period);
        for (long i = 0; i < period; ++i)
            cycle[(size_t) i] = std::sin (2.0 * M_PI * (double) (hz * i) / rate);

        int total = 0;
        for (auto s : segments)
            total += (int) std::lround (s.seconds * rate);
        juce::AudioBuffer<float> b (2, total);
        auto* left = b.getWritePointer (0);
        auto* right = b.getWritePointer (1);
        int i = 0;
        size_t phase = 0;
        for (auto s : segments)
        {
            const double a = std::pow (10.0, s.dbfs / 20.0);
            for (const int end = i + (int) std::lround (s.seconds * rate); i < end; ++i)
            {
                left[i] = right[i] = (float) (a * cycle[phase]);
                phase = phase + 1 == cycle.size() ? 0 : phase + 1;
            }
        }
        return b;
    }

    juce::AudioBuffer<float> firstChannelOf (const juce::AudioBuffer<float>& audio)
    {
        juce::AudioBuffer<float> mono (1, audio.getNumSamples());
        mono.copyFrom (0, 0, audio, 0, 0, audio.getNumSamples());
        return mono;
    }

    // Two songs that move between quiet and loud sections, with hiss in some: verse, chorus,
    // break. Their lengths are whole steps at every rate.
    juce::AudioBuffer<float> songA (double rate)
    {
        return Songs::make ({ { 3.0, -30.0f }, { 5.0, -18.0f, -50.0f }, { 4.0, -12.0f }, { 4.0, -24.0f, -40.0f },
                              { 3.0, -11.0f }, { 1.0, -20.0f } }, rate, 3);
    }

    juce::AudioBuffer<float> songB (double rate)
    {
        return Songs::make ({ { 7.0, -22.0f, -45.0f }, { 7.0, -15.0f }, { 6.0, -28.0f } }, rate, 5);
    }

    // ---- libebur128 ------------------------------------------------------------------------

    struct Reference
    {
        // After each whole step, when asked for; short-term is NaN after the steps not read.
        std::vector<double> momentary, shortTerm;
        double integrated = -inf, range = 0.0;
        std::vector<double> truePeakDb;             // per channel, when asked for
    };

    // Which steps to read momentary and short-term values after. Short-term readings cost
    // libebur128 a pass over 3 s of audio each, so long signals read them once a second.
    struct StepReadings { bool momentary; int shortTermEvery; };
    constexpr StepReadings noSteps { false, 0 }, everyStep { true, 1 }, shortTermEachSecond { true, 10 };

    // libebur128 fed the audio from startSample on, in 100 ms steps.
    Reference reference (const juce::AudioBuffer<float>& audio, double rate, StepReadings steps, bool truePeak = false,
                         int startSample = 0)
    {
        const int channels = audio.getNumChannels();
        const int mode = EBUR128_MODE_I | EBUR128_MODE_LRA | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0);
        ebur128_state* state = ebur128_init ((unsigned) channels, (unsigned long) rate, mode);
        const int step = stepOf (rate);
        std::vector<float> interleaved ((size_t) (channels * step));

        Reference ref;
        for (int start = startSample; start < audio.getNumSamples(); start += step)
        {
            const int n = std::min (step, audio.getNumSamples() - start);
            for (int c = 0; c < channels; ++c)
            {
                const float* from = audio.getReadPointer (c, start);
                for (int i = 0; i < n; ++i)
                    interleaved[(size_t) (i * channels + c)] = from[i];
            }
            ebur128_add_frames_float (state, interleaved.data(), (size_t) n);
            if (steps.momentary && n == step)
            {
                double m = 0.0, s = std::numeric_limits<double>::quiet_NaN();
                ebur128_loudness_momentary (state, &m);
                if ((ref.momentary.size() + 1) % (size_t) steps.shortTermEvery == 0)
                    ebur128_loudness_shortterm (state, &s);
                ref.momentary.push_back (m);
                ref.shortTerm.push_back (s);
            }
        }
        ebur128_loudness_global (state, &ref.integrated);
        ebur128_loudness_range (state, &ref.range);
        if (truePeak)
        {
            for (int c = 0; c < channels; ++c)
            {
                double peak = 0.0;
                ebur128_true_peak (state, (unsigned) c, &peak);
                ref.truePeakDb.push_back (20.0 * std::log10 (peak));
            }
        }
        ebur128_destroy (&state);
        return ref;
    }

    // ---- the meter ---------------------------------------------------------------------------

    struct Metered
    {
        std::vector<std::array<Loudness, 2>> steps;   // both programmes after each whole step
        std::array<Loudness, 2> end;
    };

    // The meter over one programme (and a second, or none), in blocks taken from `blocks` in
    // turn, none longer than a step. resetGated() is called before sample resetAt.
    Metered meter (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>* second, double rate,
                   const std::vector<int>& blocks, int resetAt = -1)
    {
        auto m = std::make_unique<Bs1770Meter>();
        m->prepare (rate);
        const int step = stepOf (rate);
        const int total = first.getNumSamples();
        const auto channel = [] (const juce::AudioBuffer<float>* b, int c, int at) -> const float* {
            return b != nullptr && c < b->getNumChannels() ? b->getReadPointer (c, at) : nullptr;
        };

        Metered result;
        size_t nextBlock = 0;
        for (int done = 0; done < total;)
        {
            if (done == resetAt)
                m->resetGated();
            int n = std::min (blocks[nextBlock++ % blocks.size()], total - done);
            if (done < resetAt)
                n = std::min (n, resetAt - done);
            const float* const channels[2][2] { { channel (&first, 0, done), channel (&first, 1, done) },
                                                { channel (second, 0, done), channel (second, 1, done) } };
            m->process (channels, n);

            const int stepsBefore = done / step;
            done += n;
            if (done / step > stepsBefore + 1)
                ADD_FAILURE() << "a block of " << n << " samples spans two step boundaries";
            if (done / step > stepsBefore)
                result.steps.push_back ({ m->loudness (0), m->loudness (1) });
        }
        result.end = { m->loudness (0), m->loudness (1) };
        return result;
    }

    // ---- comparison --------------------------------------------------------------------------

    // The largest difference between two series of loudness values where both are finite, and
    // the number of places that are -inf (or NaN) on one side only. Places where the reference
    // is NaN were not read and are left out.
    struct Agreement
    {
        double worst = 0.0;
        size_t worstAt = 0;
        int oneSided = 0;

        void add (double ours, double theirs, size_t at)
        {
            if (std::isnan (theirs))
                return;
            if (std::isfinite (ours) && std::isfinite (theirs))
            {
                if (std::abs (ours - theirs) > worst)
                {
                    worst = std::abs (ours - theirs);
                    worstAt = at;
                }
            }
            else if (! (ours == theirs))
            {
                ++oneSided;
            }
        }
    };

    // Momentary and short-term at the step boundaries read within 0.1 LU of libebur128.
    void expectStepsAgree (const Metered& ours, int programme, const Reference& ref)
    {
        ASSERT_EQ (ours.steps.size(), ref.momentary.size());
        Agreement momentary, shortTerm;
        for (size_t k = 0; k < ours.steps.size(); ++k)
        {
            momentary.add (ours.steps[k][(size_t) programme].momentaryLufs, ref.momentary[k], k);
            shortTerm.add (ours.steps[k][(size_t) programme].shortTermLufs, ref.shortTerm[k], k);
        }
        EXPECT_LE (momentary.worst, 0.1) << "momentary, worst after step " << momentary.worstAt + 1;
        EXPECT_EQ (momentary.oneSided, 0) << "momentary";
        EXPECT_LE (shortTerm.worst, 0.1) << "short-term, worst after step " << shortTerm.worstAt + 1;
        EXPECT_EQ (shortTerm.oneSided, 0) << "short-term";
    }

    void expectSilent (const Loudness& l)
    {
        EXPECT_EQ (l.momentaryLufs, -inf);
        EXPECT_EQ (l.shortTermLufs, -inf);
        EXPECT_EQ (l.integratedLufs, -inf);
        EXPECT_EQ (l.rangeLu, 0.0);
    }

    bool same (const Loudness& a, const Loudness& b)
    {
        return a.momentaryLufs == b.momentaryLufs && a.shortTermLufs == b.shortTermLufs
            && a.integratedLufs == b.integratedLufs && a.rangeLu == b.rangeLu;
    }
}

TEST (Bs1770Meter, KWeightingAt48kHzIsTheStandardsFilter)
{
    // BS.1770-4, tables 1 and 2.
    const auto k = KWeighting::forRate (48000.0);
    const double shelf[] = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    const double actual[] = { k.shelf.b0, k.shelf.b1, k.shelf.b2, k.shelf.a1, k.shelf.a2 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (actual[i], shelf[i], 1e-6) << "shelf coefficient " << i;

    EXPECT_EQ (k.highPass.b0, 1.0);
    EXPECT_EQ (k.highPass.b1, -2.0);
    EXPECT_EQ (k.highPass.b2, 1.0);
    EXPECT_NEAR (k.highPass.a1, -1.99004745483398, 1e-6);
    EXPECT_NEAR (k.highPass.a2, 0.99007225036621, 1e-6);
}

// At rates far below any real session the shelf's corner lies past Nyquist, where its design
// turns unstable; the meter must still read a low tone sensibly, not run away to infinity. (Where
// the corner fits, as at 8 kHz, it is libebur128's filter.)
TEST (Bs1770Meter, RatesBelowTheShelfCornerStillMeasure)
{
    const auto tone = [] (double rate)
    {
        juce::AudioBuffer<float> b (2, (int) (5 * rate));
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, (float) (0.1 * std::sin (2.0 * M_PI * 100.0 * i / rate)));
        b.copyFrom (1, 0, b, 0, 0, b.getNumSamples());
        return b;
    };
    EXPECT_NEAR (meter (tone (8000.0), nullptr, 8000.0, { 256 }).end[0].integratedLufs,
                 reference (tone (8000.0), 8000.0, everyStep).integrated, 0.1);

    const double at48k = meter (tone (48000.0), nullptr, 48000.0, { 512 }).end[0].integratedLufs;
    for (double rate : { 2000.0, 3000.0 })
    {
        const auto low = meter (tone (rate), nullptr, rate, { 100 }).end[0];
        EXPECT_NEAR (low.integratedLufs, at48k, 1.5) << rate << " Hz";
        EXPECT_NEAR (low.shortTermLufs, at48k, 1.5) << rate << " Hz";
    }
}

// Tech 3341 cases 1 to 5: momentary after every step, short-term once a second, and the
// integrated value within 0.1 LU of libebur128 and of the values the document states.
TEST (Bs1770Meter, Tech3341CasesAgreeWithLibebur128)
{
    struct Case { const char* name; std::vector<Segment> segments; double expected; bool steady; };
    const std::vector<Case> cases = {
        { "1: -23 dBFS for 20 s", { { 20, -23 } }, -23.0, true },
        { "2: -33 dBFS for 20 s", { { 20, -33 } }, -33.0, true },
        { "3: -36 / -23 / -36", { { 10, -36 }, { 60, -23 }, { 10, -36 } }, -23.0, false },
        { "4: -72 / -36 / -23 / -36 / -72", { { 10, -72 }, { 10, -36 }, { 60, -23 }, { 10, -36 }, { 10, -72 } }, -23.0, false },
        { "5: -26 / -20 / -26", { { 20, -26 }, { 20.1, -20 }, { 20, -26 } }, -23.0, false },
    };

    for (double rate : rates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, case " << c.name);
            const auto audio = steppedSine (c.segments, rate);
            const auto ref = reference (audio, rate, shortTermEachSecond);
            const auto ours = meter (audio, nullptr, rate, { 512 });

            expectStepsAgree (ours, 0, ref);
            const auto& end = ours.end[0];
            EXPECT_NEAR (end.integratedLufs, ref.integrated, 0.1);
            EXPECT_NEAR (end.integratedLufs, c.expected, 0.1);
            if (c.steady)
            {
                EXPECT_NEAR (end.momentaryLufs, c.expected, 0.1);
                EXPECT_NEAR (end.shortTermLufs, c.expected, 0.1);
            }
            // The programme that was not given stays silent: nothing leaks across.
            expectSilent (ours.end[1]);
        }
    }
}

// Tech 3342 cases 1 to 4: the loudness range within 1 LU of libebur128 and of the stated range.
TEST (Bs1770Meter, Tech3342RangeCasesAgreeWithLibebur128)
{
    struct Case { const char* name; std::vector<Segment> segments; double expected; };
    const std::vector<Case> cases = {
        { "1: -20 / -30", { { 20, -20 }, { 20, -30 } }, 10.0 },
        { "2: -20 / -15", { { 20, -20 }, { 20, -15 } }, 5.0 },
        { "3: -40 / -20", { { 20, -40 }, { 20, -20 } }, 20.0 },
        { "4: -50 / -35 / -20 / -35 / -50", { { 20, -50 }, { 20, -35 }, { 20, -20 }, { 20, -35 }, { 20, -50 } }, 15.0 },
    };

    for (double rate : rates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, case " << c.name);
            const auto audio = steppedSine (c.segments, rate);
            const auto ref = reference (audio, rate, noSteps);
            const auto end = meter (audio, nullptr, rate, { 4096 }).end[0];
            EXPECT_NEAR (end.rangeLu, ref.range, 1.0);
            EXPECT_NEAR (end.rangeLu, c.expected, 1.0);
            EXPECT_NEAR (end.integratedLufs, ref.integrated, 0.1);
        }
    }
}

// Two different songs in the two programmes at once, each against its own libebur128.
TEST (Bs1770Meter, SongsInBothProgrammesAgreeWithLibebur128)
{
    for (double rate : rates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        const auto a = songA (rate), b = songB (rate);
        const auto ours = meter (a, &b, rate, { 512 });
        const Reference refs[] = { reference (a, rate, everyStep), reference (b, rate, everyStep) };
        for (int p = 0; p < 2; ++p)
        {
            SCOPED_TRACE (testing::Message() << "programme " << p);
            expectStepsAgree (ours, p, refs[p]);
            EXPECT_NEAR (ours.end[(size_t) p].integratedLufs, refs[p].integrated, 0.1);
            EXPECT_NEAR (ours.end[(size_t) p].rangeLu, refs[p].range, 1.0);
        }
    }
}

// A programme with a null second channel is one channel counted once, as libebur128 measures
// a one-channel stream; not a pair of equal channels (+3 dB).
TEST (Bs1770Meter, MonoIsOneChannelCountedOnce)
{
    for (double rate : rates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        const auto mono = firstChannelOf (songB (rate));
        const auto ref = reference (mono, rate, everyStep);
        const auto ours = meter (mono, &mono, rate, { 512 });
        for (int p = 0; p < 2; ++p)
        {
            expectStepsAgree (ours, p, ref);
            EXPECT_NEAR (ours.end[(size_t) p].integratedLufs, ref.integrated, 0.1);
            EXPECT_NEAR (ours.end[(size_t) p].rangeLu, ref.range, 1.0);
        }
    }
}

TEST (Bs1770Meter, SilenceAndAudioBelowTheAbsoluteGateHaveNoIntegratedValueOrRange)
{
    const double rate = 48000.0;
    {
        auto fresh = std::make_unique<Bs1770Meter>();
        fresh->prepare (rate);
        expectSilent (fresh->loudness (0));
        expectSilent (fresh->loudness (1));
    }

    struct Row { const char* name; juce::AudioBuffer<float> audio; };
    std::vector<Row> rows;
    rows.push_back ({ "digital silence", juce::AudioBuffer<float> (2, 5 * 48000) });
    rows.back().audio.clear();
    rows.push_back ({ "a -75 dBFS sine", steppedSine ({ { 5, -75 } }, rate) });

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto ref = reference (row.audio, rate, everyStep);
        const auto ours = meter (row.audio, nullptr, rate, { 512 });
        expectStepsAgree (ours, 0, ref);   // -75 for the sine, -inf for silence
        EXPECT_EQ (ref.integrated, -inf);
        EXPECT_EQ (ours.end[0].integratedLufs, -inf);
        EXPECT_EQ (ours.end[0].rangeLu, 0.0);
    }
}

// resetGated() at a fall from loud to quiet: the integrated value and the range then describe
// only the audio after it (as libebur128 started there measures it), whether the reset falls on
// a step boundary or inside a step; momentary and short-term carry on as if nothing happened.
TEST (Bs1770Meter, ResetGatedForgetsTheAudioBeforeItWhileMomentaryCarriesOn)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        for (int intoStep : { 0, 1234 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, reset " << intoStep << " samples into a step");
            const int resetAt = 60 * stepOf (rate) + intoStep;
            const auto loud = Songs::make ({ { 7.0, -10.0f } }, rate);
            const auto quiet = Songs::make ({ { 6.0, -26.0f }, { 6.0, -32.0f, -50.0f } }, rate, 4);
            juce::AudioBuffer<float> audio (2, resetAt + quiet.getNumSamples());
            for (int c = 0; c < 2; ++c)
            {
                audio.copyFrom (c, 0, loud, c, 0, resetAt);
                audio.copyFrom (c, resetAt, quiet, c, 0, quiet.getNumSamples());
            }

            const auto reset = meter (audio, nullptr, rate, { 512 }, resetAt);
            const auto carriedOn = meter (audio, nullptr, rate, { 512 });
            ASSERT_EQ (reset.steps.size(), carriedOn.steps.size());
            int differentSteps = 0;
            for (size_t k = 0; k < reset.steps.size(); ++k)
                differentSteps += reset.steps[k][0].momentaryLufs != carriedOn.steps[k][0].momentaryLufs
                               || reset.steps[k][0].shortTermLufs != carriedOn.steps[k][0].shortTermLufs;
            EXPECT_EQ (differentSteps, 0);

            const auto afterReset = reference (audio, rate, noSteps, false, resetAt);
            EXPECT_NEAR (reset.end[0].integratedLufs, afterReset.integrated, 0.1);
            EXPECT_NEAR (reset.end[0].rangeLu, afterReset.range, 1.0);
        }
    }
}

// Every split into blocks from 1 to 4096 samples, including an irregular one, gives the same
// readings after every step, to the bit; with a reset inside a step on the way.
TEST (Bs1770Meter, ReadingsDoNotDependOnTheBlockSplit)
{
    const double rate = 44100.0;
    const auto a = Songs::make ({ { 2.0, -30.0f }, { 3.0, -14.0f, -40.0f }, { 3.0, -22.0f } }, rate, 7);
    const auto b = firstChannelOf (Songs::make ({ { 4.0, -18.0f, -35.0f }, { 4.0, -26.0f } }, rate, 8));
    const int resetAt = 20 * stepOf (rate) + 2000;

    const std::vector<std::vector<int>> splits = { { 1 }, { 7 }, { 512 }, { 4096 }, { 4096, 1, 333, 7, 2048, 4000, 64 } };
    const auto first = meter (a, &b, rate, splits[0], resetAt);
    ASSERT_EQ (first.steps.size(), (size_t) 80);
    for (size_t s = 1; s < splits.size(); ++s)
    {
        SCOPED_TRACE (testing::Message() << "split " << s);
        const auto other = meter (a, &b, rate, splits[s], resetAt);
        ASSERT_EQ (other.steps.size(), first.steps.size());
        for (size_t k = 0; k < first.steps.size(); ++k)
            for (size_t p = 0; p < 2; ++p)
                ASSERT_TRUE (same (other.steps[k][p], first.steps[k][p])) << "after step " << k + 1 << ", programme " << p;
    }
    // The readings are real ones, with a range on both programmes.
    EXPECT_GT (first.end[0].rangeLu, 1.0);
    EXPECT_GT (first.end[1].rangeLu, 1.0);
}

// ---- true peak -----------------------------------------------------------------------------

namespace
{
    // The true-peak meter over a stereo (or mono) buffer in blocks taken from `blocks` in turn;
    // resetPeaks() before sample resetAt. Peaks in dBTP.
    std::array<double, 2> truePeakDb (const juce::AudioBuffer<float>& audio, const std::vector<int>& blocks, int resetAt = -1)
    {
        auto m = std::make_unique<TruePeakMeter>();
        const bool stereo = audio.getNumChannels() > 1;
        size_t nextBlock = 0;
        for (int done = 0; done < audio.getNumSamples();)
        {
            if (done == resetAt)
                m->resetPeaks();
            int n = std::min (blocks[nextBlock++ % blocks.size()], audio.getNumSamples() - done);
            if (done < resetAt)
                n = std::min (n, resetAt - done);
            m->process (audio.getReadPointer (0, done), stereo ? audio.getReadPointer (1, done) : nullptr, n);
            done += n;
        }
        return { 20.0 * std::log10 ((double) m->peak (0)), 20.0 * std::log10 ((double) m->peak (1)) };
    }

    double samplePeakDb (const juce::AudioBuffer<float>& audio, int channel)
    {
        return 20.0 * std::log10 ((double) audio.getMagnitude (channel, 0, audio.getNumSamples()));
    }
}

// Tech 3341 cases 15 to 19: sines at fs/4, fs/6 and fs/8 whose phase puts the true peak between
// samples (up to 3 dB above the sample peak). Within +0.2 / -0.4 dB of the true peak, as the
// document allows, and within 0.2 dB of libebur128. The right channel is the same 6 dB lower.
// Each is faded in over 10 ms: a sine that starts at full level rings above its peak at the
// start (by up to 0.6 dB here, in libebur128 too), which would be measured instead.
TEST (TruePeakMeter, Tech3341CasesAgreeWithLibebur128)
{
    struct Case { const char* name; int fraction; double amplitude, phaseDegrees; };
    const Case cases[] = {
        { "15: fs/4, 0.5, 0 degrees", 4, 0.5, 0.0 },
        { "16: fs/4, 0.5, 45 degrees", 4, 0.5, 45.0 },
        { "17: fs/6, 0.5, 60 degrees", 6, 0.5, 60.0 },
        { "18: fs/8, 0.5, 67.5 degrees", 8, 0.5, 67.5 },
        { "19: fs/4, 1.41, 45 degrees", 4, 1.41, 45.0 },
    };

    for (double rate : rates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, case " << c.name);
            juce::AudioBuffer<float> audio (2, (int) rate);
            const int fade = (int) rate / 100;
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const double gain = i < fade ? 0.5 - 0.5 * std::cos (M_PI * i / fade) : 1.0;
                const double v = gain * c.amplitude * std::sin (2.0 * M_PI * i / c.fraction + c.phaseDegrees * M_PI / 180.0);
                audio.setSample (0, i, (float) v);
                audio.setSample (1, i, (float) (0.5 * v));
            }
            const auto ref = reference (audio, rate, noSteps, true);
            const auto ours = truePeakDb (audio, { 512 });
            for (int ch = 0; ch < 2; ++ch)
            {
                const double expected = 20.0 * std::log10 (c.amplitude * (ch == 0 ? 1.0 : 0.5));
                EXPECT_LE (ours[(size_t) ch], expected + 0.2) << "channel " << ch;
                EXPECT_GE (ours[(size_t) ch], expected - 0.4) << "channel " << ch;
                EXPECT_NEAR (ours[(size_t) ch], ref.truePeakDb[(size_t) ch], 0.2) << "channel " << ch;
            }
        }
    }
}

// Songs with hiss, and one hard-clipped (full of inter-sample overs), over their whole length.
TEST (TruePeakMeter, SongsAgreeWithLibebur128AndNeverReadBelowTheSamplePeak)
{
    for (double rate : rates)
    {
        auto hot = Songs::make ({ { 3.0, -8.0f, -30.0f }, { 3.0, -14.0f, -20.0f } }, rate, 11);
        auto clipped = Songs::make ({ { 4.0, -6.0f, -40.0f } }, rate, 12);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < clipped.getNumSamples(); ++i)
                clipped.setSample (c, i, juce::jlimit (-0.5f, 0.5f, clipped.getSample (c, i)));
        clipped.applyGain (1, 0, clipped.getNumSamples(), 0.7f);

        for (const auto* song : { &hot, &clipped })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << (song == &hot ? "hot" : "clipped"));
            const auto ref = reference (*song, rate, noSteps, true);
            const auto ours = truePeakDb (*song, { 512 });
            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_NEAR (ours[(size_t) ch], ref.truePeakDb[(size_t) ch], 0.2) << "channel " << ch;
                EXPECT_GE (ours[(size_t) ch], samplePeakDb (*song, ch)) << "channel " << ch;
            }
        }
    }
}

TEST (TruePeakMeter, MonoLeavesTheSecondChannelAtZero)
{
    const auto mono = firstChannelOf (Songs::make ({ { 1.0, -10.0f } }, 48000.0));
    TruePeakMeter m;
    m.process (mono.getReadPointer (0), nullptr, mono.getNumSamples());
    EXPECT_GE (m.peak (0), mono.getMagnitude (0, 0, mono.getNumSamples()));
    EXPECT_EQ (m.peak (1), 0.0f);
}

// After resetPeaks() the maximum is that of the waveform from the reset on: a loud click a few
// samples before the reset (still inside the interpolator's window) does not count. The quiet
// sine under it crosses zero at the reset, so libebur128 started there sees it start cleanly.
TEST (TruePeakMeter, ResetPeaksForgetsWhatCameBefore)
{
    for (double rate : rates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        const int resetAt = (int) rate / 2;   // a whole number of 1 kHz periods
        auto audio = steppedSine ({ { 1.0, -20.0 } }, rate);
        for (int c = 0; c < 2; ++c)
            for (int i = resetAt - 12; i < resetAt; ++i)
            {
                // A smooth click whose peak lies between samples, 4.4 samples before the reset.
                const double d = i - (resetAt - 4.4);
                audio.setSample (c, i, audio.getSample (c, i) + (float) std::exp (-d * d / 2.0));
            }

        const auto ref = reference (audio, rate, noSteps, true, resetAt);
        for (const auto& split : std::vector<std::vector<int>> { { 1 }, { 512 } })
        {
            const auto ours = truePeakDb (audio, split, resetAt);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (ours[(size_t) ch], ref.truePeakDb[(size_t) ch], 0.2) << "blocks of " << split[0] << ", channel " << ch;
        }
        // Without the reset the click is the peak.
        EXPECT_GT (truePeakDb (audio, { 512 })[0], -1.0);
    }
}

TEST (TruePeakMeter, PeaksDoNotDependOnTheBlockSplit)
{
    const auto song = Songs::make ({ { 2.0, -8.0f, -25.0f } }, 44100.0, 13);
    const auto whole = truePeakDb (song, { song.getNumSamples() });
    for (const auto& split : std::vector<std::vector<int>> { { 1 }, { 7 }, { 512 }, { 4096 }, { 4096, 1, 333, 7, 2048 } })
    {
        const auto ours = truePeakDb (song, split);
        EXPECT_EQ (ours[0], whole[0]) << "blocks of " << split[0];
        EXPECT_EQ (ours[1], whole[1]) << "blocks of " << split[0];
    }
}
