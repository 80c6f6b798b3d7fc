// The limiter's true-peak detection, measured with libebur128's true-peak meter.
#include "mastering/LookaheadLimiter.h"
#include "mastering/TargetMode.h"
#include "dsp/TruePeakEstimator.h"
#include "../support/ChainHarness.h"
#include "../support/Ebur128Reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
    constexpr double ceilingDb = -1.5;
    constexpr double tolerance = 0.05;   // dB over the ceiling a meter may read

    // lowestDb: how far under the ceiling the result may stay (tones near the Nyquist frequency
    // are read high on purpose, so they are held lower).
    struct Programme { std::string name; juce::AudioBuffer<float> audio; double lowestDb = -1.0; };

    // Hard material for a true-peak limiter, stereo, the right channel a different take.
    std::vector<Programme> hardProgrammes (double rate, std::mt19937& rng)
    {
        const int length = (int) (rate * 1.5);
        std::vector<Programme> programmes;
        const auto add = [&] (const std::string& name, auto&& sampleAt, double lowestDb = -1.0)
        {
            juce::AudioBuffer<float> audio (2, length);
            for (int i = 0; i < length; ++i)
            {
                audio.setSample (0, i, sampleAt (i, 0));
                audio.setSample (1, i, sampleAt (i, 1));
            }
            programmes.push_back ({ name, std::move (audio), lowestDb });
        };

        std::normal_distribution<float> loud (0.0f, 16.0f);   // noise at about +24 dB
        add ("noise +24 dB", [&] (int, int) { return loud (rng); });
        // The classic inter-sample over: a quarter-rate sine sampled 45 degrees off its peaks.
        add ("quarter-rate sine at 45 degrees", [] (int i, int c) { return 4.0f * (float) std::sin (M_PI / 2 * i + M_PI / 4 + c * 0.3); });
        for (double relative : { 0.3, 0.42, 0.45, 0.47 })
            add ("sine at " + std::to_string (relative) + " of the rate",
                 [relative] (int i, int c) { return 3.0f * (float) std::sin (2 * M_PI * relative * i + 0.37 + c); },
                 relative > 0.44 ? -2.0 : -1.0);
        add ("square", [] (int i, int c) { return ((i + 11 * c) / 37) % 2 == 0 ? 3.0f : -3.0f; });
        std::normal_distribution<float> hiss (0.0f, 1.0f);
        add ("music-like", [&] (int i, int c)
        {
            const double t = i / rate;
            const double env = 1.0 + 0.8 * std::sin (2.0 * M_PI * 2.0 * t + c);
            return (float) (env * (0.9 * std::sin (2 * M_PI * 55 * t) + 0.6 * std::sin (2 * M_PI * 440 * t)
                                   + 0.5 * std::sin (2 * M_PI * 7100 * t + c) + 0.4 * std::sin (2 * M_PI * 15100 * t))
                            + 0.3 * hiss (rng));
        });
        return programmes;
    }

    void limitInRandomBlocks (LookaheadLimiter& limiter, juce::AudioBuffer<float>& audio, std::mt19937& rng, bool mono = false)
    {
        for (int start = 0; start < audio.getNumSamples();)
        {
            const int n = std::min (1 + (int) (rng() % 512u), audio.getNumSamples() - start);
            limiter.process ({ audio.getWritePointer (0, start), mono ? nullptr : audio.getWritePointer (1, start), n });
            start += n;
        }
    }

    float samplePeakOf (const juce::AudioBuffer<float>& audio)
    {
        float peak = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            peak = std::max (peak, audio.getMagnitude (c, 0, audio.getNumSamples()));
        return peak;
    }
}

TEST (TruePeakEstimator, ReadsSinesAtTheirAmplitudeUpToNearNyquist)
{
    // Frequencies as fractions of the rate, every phase: four points per interval alone read a
    // sine near the Nyquist frequency up to 0.7 dB low. Never low; above 0.38 of the rate the
    // estimate may read high, by at most the bound of its row.
    struct Row { double relative, highestDb; };
    for (auto [relative, highestDb] : { Row { 0.02, 0.05 }, Row { 0.11, 0.05 }, Row { 0.25, 0.05 }, Row { 0.3, 0.05 },
                                        Row { 0.35, 0.05 }, Row { 0.4, 0.4 }, Row { 0.43, 0.9 }, Row { 0.45, 1.3 }, Row { 0.47, 1.7 } })
    {
        for (double phase = 0.0; phase < 2 * M_PI; phase += 0.29)
        {
            const int length = 24 * 256;
            std::vector<float> x ((size_t) length);
            for (int i = 0; i < length; ++i)
                x[(size_t) i] = (float) std::cos (2 * M_PI * relative * i + phase);

            TruePeakEstimator estimator;
            estimator.prepare (256);
            std::vector<float> peaks (256);
            float highest = 0.0f;
            for (int start = 0; start < length; start += 256)
            {
                estimator.process ({ x.data() + start, nullptr, 256 }, peaks.data());
                // Past the estimator's own start-up (it starts from silence).
                for (int i = start == 0 ? 64 : 0; i < 256; ++i)
                    highest = std::max (highest, peaks[(size_t) i]);
            }
            const double readDb = 20.0 * std::log10 (highest);
            EXPECT_GT (readDb, -0.01) << relative << " of the rate, phase " << phase;
            EXPECT_LT (readDb, highestDb) << relative << " of the rate, phase " << phase;
        }
    }
}

TEST (TruePeakLimiter, HoldsTheTruePeakUnderTheCeilingOnHardMaterial)
{
    std::mt19937 rng (71);
    const float ceiling = juce::Decibels::decibelsToGain ((float) ceilingDb);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (auto& [name, audio, lowestDb] : hardProgrammes (rate, rng))
        {
            SCOPED_TRACE (name + " at " + std::to_string ((int) rate));
            LookaheadLimiter limiter;
            limiter.setTruePeak (true);
            limiter.prepare (rate, 512);
            limiter.setCeiling (ceiling);
            limitInRandomBlocks (limiter, audio, rng);

            const double truePeak = Ebur128Reference::truePeakDb (audio, rate);
            EXPECT_LE (truePeak, ceilingDb + tolerance);
            EXPECT_GT (truePeak, ceilingDb + lowestDb);   // limited, not buried
            EXPECT_LE (samplePeakOf (audio), ceiling);
        }
    }
}

TEST (TruePeakLimiter, WithoutItTheSameMaterialGoesOver)
{
    // The sample-peak limiter lets the inter-sample overs through: what the switch is for.
    std::mt19937 rng (72);
    auto programmes = hardProgrammes (48000.0, rng);
    auto& quarterRate = programmes[1].audio;
    LookaheadLimiter limiter;
    limiter.prepare (48000.0, 512);
    limiter.setCeiling (juce::Decibels::decibelsToGain ((float) ceilingDb));
    limitInRandomBlocks (limiter, quarterRate, rng);
    EXPECT_GT (Ebur128Reference::truePeakDb (quarterRate, 48000.0), ceilingDb + 1.0);
}

TEST (TruePeakLimiter, MonoAndSwitchingWhilePlaying)
{
    const double rate = 48000.0;
    std::mt19937 rng (73);
    const float ceiling = juce::Decibels::decibelsToGain ((float) ceilingDb);

    // Mono: one channel, no partner.
    {
        auto audio = std::move (hardProgrammes (rate, rng)[0].audio);
        audio.setSize (1, audio.getNumSamples(), true);
        LookaheadLimiter limiter;
        limiter.setTruePeak (true);
        limiter.prepare (rate, 512);
        limiter.setCeiling (ceiling);
        limitInRandomBlocks (limiter, audio, rng, true);
        EXPECT_LE (Ebur128Reference::truePeakDb (audio, rate), ceilingDb + tolerance);
    }

    // Off for a third of a second, then on: from one look-ahead after the switch the true peak
    // holds; the sample peak holds throughout.
    auto audio = std::move (hardProgrammes (rate, rng)[1].audio);
    LookaheadLimiter limiter;
    limiter.prepare (rate, 512);
    limiter.setCeiling (ceiling);
    const int switchAt = (int) (rate / 3);
    juce::AudioBuffer<float> before (audio.getArrayOfWritePointers(), 2, 0, switchAt);
    juce::AudioBuffer<float> after (audio.getArrayOfWritePointers(), 2, switchAt, audio.getNumSamples() - switchAt);
    limitInRandomBlocks (limiter, before, rng);
    limiter.setTruePeak (true);
    limitInRandomBlocks (limiter, after, rng);

    EXPECT_LE (samplePeakOf (audio), ceiling);
    EXPECT_GT (Ebur128Reference::truePeakDb (before, rate), ceilingDb + 1.0);
    EXPECT_LE (Ebur128Reference::truePeakDb (after, rate, 2 * limiter.getLookahead()), ceilingDb + tolerance);
}

TEST (TruePeakLimiter, EveryTargetHoldsItsCeilingThroughTheChain)
{
    // Loud music-like material with bright transients through the whole chain, KEL AI on.
    std::mt19937 rng (74);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const int length = (int) (rate * 2.0);
        juce::AudioBuffer<float> song (2, length);
        std::normal_distribution<float> white (0.0f, 1.0f);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const float kick = (float) (std::exp (-30.0 * std::fmod (t, 0.5)) * std::sin (2 * M_PI * 60 * t));
            for (int c = 0; c < 2; ++c)
                song.setSample (c, i, 0.7f * kick + 0.25f * (float) std::sin (2 * M_PI * (330 + 5 * c) * t) + 0.12f * white (rng));
        }

        for (int mode = 0; mode < numTargetModes; ++mode)
        {
            MasteringChain::Controls controls;
            controls.mode = mode;
            controls.kel = true;
            controls.inputDb = 9.0f;
            controls.truePeak = true;
            ChainHarness chain (controls, rate, 512);
            auto out = song;
            for (int start = 0; start < length;)
            {
                const int n = std::min (1 + (int) (rng() % 512u), length - start);
                juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, n);
                chain.run (block, n);
                start += n;
            }

            const double modeCeilingDb = targetModeTable[(size_t) mode].peakTargetDb - 0.5;
            const double truePeak = Ebur128Reference::truePeakDb (out, rate);
            EXPECT_LE (truePeak, modeCeilingDb + tolerance) << targetModeTable[(size_t) mode].name << " at " << rate;
            EXPECT_GT (truePeak, modeCeilingDb - 1.0) << targetModeTable[(size_t) mode].name << " at " << rate;
        }
    }
}
