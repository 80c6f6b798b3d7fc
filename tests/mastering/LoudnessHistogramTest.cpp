/*
 * Checks LoudnessHistogram against libebur128 and against fixed expectations. measure() runs
 * prepare(), clear(), then a single process() over a stereo view, whose right pointer is null for
 * mono, and reads integratedLoudness(). Other tests check the K-weighting coefficients at 48 kHz,
 * the floor for quiet or silent input, bin counting, and how the window's output peak is kept and
 * cleared.
 */
#include "../support/Ebur128Reference.h"
#include "../support/Signals.h"
#include "mastering/LoudnessHistogram.h"

#include <gtest/gtest.h>

namespace
{
    struct Segment { double seconds; double dbfs; };

    // A stereo 1 kHz sine whose level steps through the segments (EBU Tech 3341 style).
    juce::AudioBuffer<float> steppedSine (const std::vector<Segment>& segments, double rate)
    {
        // Truncates each segment's length the same way the fill loop does, so i ends exactly at
        // total.
        int total = 0;
        for (auto s : segments) total += (int) (s.seconds * rate);
        juce::AudioBuffer<float> b (2, total);
        int i = 0;
        for (auto s : segments)
        {
            const float a = juce::Decibels::decibelsToGain ((float) s.dbfs);
            for (int n = 0; n < (int) (s.seconds * rate); ++n, ++i)
            {
                // i runs on across segments, so the sine keeps its phase at every level step.
                const auto v = a * (float) std::sin (2.0 * M_PI * 1000.0 * i / rate);
                b.setSample (0, i, v);
                b.setSample (1, i, v);
            }
        }
        return b;
    }

    // Verse, chorus and breaks with drums and bass: a programme whose loudness moves.
    juce::AudioBuffer<float> musicLike (double rate)
    {
        const int n = (int) (60.0 * rate);
        juce::AudioBuffer<float> b (2, n);
        std::mt19937 rng (91);
        std::normal_distribution<float> noise (0.0f, 1.0f);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            // Every 20 s holds 12 s at 0.25, then 8 s at 0.7; the 60 s programme has three such
            // cycles.
            const double section = std::fmod (t, 20.0) < 12.0 ? 0.25 : 0.7;     // verse / chorus
            const double beat = std::exp (-12.0 * std::fmod (t, 0.5));           // kick every 500 ms
            const double bass = 0.5 * std::sin (2 * M_PI * 55.0 * t) * beat;
            const double chords = 0.3 * (std::sin (2 * M_PI * 220.0 * t) + std::sin (2 * M_PI * 277.0 * t));
            // The hat is added to the left and subtracted from the right, and the right's chords
            // are scaled by 0.8, so the channels differ.
            const float hat = 0.05f * noise (rng) * (float) std::exp (-40.0 * std::fmod (t + 0.25, 0.5));
            b.setSample (0, i, (float) (section * (bass + chords)) + hat);
            b.setSample (1, i, (float) (section * (bass + 0.8 * chords)) - hat);
        }
        return b;
    }

    float measure (const juce::AudioBuffer<float>& audio, double rate)
    {
        LoudnessHistogram h;
        h.prepare (rate);
        h.clear();
        h.process ({ audio.getReadPointer (0), audio.getNumChannels() > 1 ? audio.getReadPointer (1) : nullptr, audio.getNumSamples() });
        return h.integratedLoudness();
    }
}

TEST (LoudnessHistogram, KWeightingAt48kHzMatchesThePublishedCoefficients)
{
    // Compared element by element with the five listed values at 48 kHz.
    const auto shelf = LoudnessHistogram::shelfCoefficients (48000.0);
    const double published[] = { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (shelf[i], published[i], 1e-6) << i;

    const auto highPass = LoudnessHistogram::highPassCoefficients (48000.0);
    EXPECT_NEAR (highPass[3], -1.99004745483398, 1e-6);
    EXPECT_NEAR (highPass[4], 0.99007225036621, 1e-6);
    // Feed-forward 1, -2, 1 scaled by 1 / a0 (unity gain at Nyquist).
    EXPECT_NEAR (highPass[1], -2.0 * highPass[0], 1e-12);
    EXPECT_NEAR (highPass[2], highPass[0], 1e-12);
    // Evaluates the response at z = -1: with z⁻¹ = -1, (b0 + b1 z⁻¹ + b2 z⁻²) / (1 + a1 z⁻¹ + a2
    // z⁻²) becomes this ratio, and it must equal 1.
    EXPECT_NEAR ((highPass[0] - highPass[1] + highPass[2]) / (1.0 - highPass[3] + highPass[4]), 1.0, 1e-9);
}

TEST (LoudnessHistogram, AgreesWithLibebur128OnTech3341CasesAndMusic)
{
    const std::vector<std::vector<Segment>> cases = {
        { { 20, -23 } },
        { { 20, -33 } },
        { { 10, -36 }, { 60, -23 }, { 10, -36 } },
        { { 10, -72 }, { 10, -36 }, { 60, -23 }, { 10, -36 }, { 10, -72 } },
        { { 20, -26 }, { 20.1, -20 }, { 20, -26 } },
    };

    for (double rate : { 44100.0, 48000.0 })
    {
        // The extra pass, where i equals cases.size(), runs the music-like programme.
        for (size_t i = 0; i <= cases.size(); ++i)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << (i < cases.size() ? "case " + std::to_string (i + 1) : "music"));
            const auto audio = i < cases.size() ? steppedSine (cases[i], rate) : musicLike (rate);
            const double reference = Ebur128Reference::integratedLufs (audio, rate);
            const float ours = measure (audio, rate);
            // The window is lopsided: our reading may fall up to 0.55 LU below the reference but
            // may rise only 0.05 above it.
            EXPECT_GE (ours, reference - 0.55);
            EXPECT_LE (ours, reference + 0.05);
        }
    }
}

TEST (LoudnessHistogram, EdgeCases)
{
    const double rate = 48000.0;
    struct Row { const char* name; juce::AudioBuffer<float> audio; float expected; };
    std::vector<Row> rows;
    // A -75 dBFS sine and digital silence both read -70, the floor.
    rows.push_back ({ "nothing above -70", Signals::sine (2, 96000, 1000.0, rate, juce::Decibels::decibelsToGain (-75.0f)), -70.0f });
    rows.push_back ({ "full-scale 997 Hz", Signals::sine (2, 96000, 997.0, rate, 1.0f), -0.5f });
    juce::AudioBuffer<float> silence (2, 96000);
    silence.clear();
    rows.push_back ({ "silence", silence, -70.0f });

    for (auto& row : rows)
        EXPECT_NEAR (measure (row.audio, rate), row.expected, 1e-4f) << row.name;

    LoudnessHistogram h;
    h.prepare (rate);
    h.process ({ silence.getReadPointer (0), silence.getReadPointer (1), 96000 });
    // Without clear() after prepare(), 2 s of silence still puts 96000 / 19200 = 5 entries into
    // bin 0, one for every 19200 samples (400 ms at 48 kHz).
    EXPECT_EQ (h.getBinCount (0), 96000 / 19200);
    EXPECT_EQ (h.getWindowOutputPeak(), 0.0);
}

TEST (LoudnessHistogram, KeepsTheWindowPeakUntilCleared)
{
    LoudnessHistogram h;
    h.prepare (44100.0);
    std::vector<float> l (100, 0.1f), r (100, -0.3f);
    h.process ({ l.data(), r.data(), 100 });
    // The peak is the largest absolute sample over both channels, so |-0.3| wins over 0.1.
    EXPECT_NEAR (h.getWindowOutputPeak(), 0.3, 1e-7);
    h.clearWindowOutputPeak();
    // Clearing sets the peak back to zero with no new audio.
    EXPECT_EQ (h.getWindowOutputPeak(), 0.0);
}
