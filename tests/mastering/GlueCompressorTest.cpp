/*
 * Checks the glue compressor against its expected behaviour: a soft-knee static curve read after
 * settling on DC, attack and release ballistics compared sample by sample with a double-precision
 * reference, the manual or automatic choice of threshold and ratio, mono handling, and the gain
 * reduction the chain reports. Most tests drive the compressor directly with prepare, then
 * setSettings, then process, and read getGain afterwards; the last test goes through the chain
 * harness.
 */
#include "../support/ChainHarness.h"
#include "../support/Signals.h"
#include "mastering/GlueCompressor.h"

#include <gtest/gtest.h>

namespace
{
    // Settles the compressor on a constant level (DC of the given dBFS on both channels) and
    // returns its gain in dB.
    float settledGainDb (float levelDb, float thresholdDb, float ratio)
    {
        GlueCompressor glue;
        glue.prepare (48000.0, 512);
        glue.setSettings ({ thresholdDb, ratio });
        const float a = juce::Decibels::decibelsToGain (levelDb);
        // Three seconds of DC gives the detector and the gain time to settle, and the mean power
        // of DC at amplitude a is a squared, so the detector reads exactly levelDb.
        std::vector<float> l (48000 * 3, a), r (48000 * 3, a);
        glue.process ({ l.data(), r.data(), (int) l.size() });
        return juce::Decibels::gainToDecibels (glue.getGain());
    }
}

TEST (GlueCompressor, StaticCurveAroundTheSoftKnee)
{
    // slope is the gain change per dB over the threshold above the knee; at ratio 1.5 it is -1/3,
    // so 12 dB over gives -4 dB.
    const float threshold = -10.0f, ratio = 1.5f, slope = 1.0f / ratio - 1.0f;
    struct Row { float overDb, expectedGainDb; };
    // The knee spans 2 dB either side of the threshold, with gain slope*(over+2)^2/8 inside it: 1
    // dB over gives slope*9/8, and 2 dB over gives slope*2, where the knee meets the straight
    // line.
    const Row rows[] = {
        { -6.0f, 0.0f }, { -2.0f, 0.0f }, { -1.0f, slope * 0.125f }, { 0.0f, 0.5f * slope },
        { 1.0f, slope * 9.0f * 0.125f }, { 2.0f, slope * 2.0f }, { 3.0f, slope * 3.0f }, { 12.0f, slope * 12.0f },
    };
    for (auto row : rows)
        EXPECT_NEAR (settledGainDb (threshold + row.overDb, threshold, ratio), row.expectedGainDb, 0.01f) << row.overDb;

    // At the threshold the knee gives half the slope: 0.5 * -1/3 = -0.1667 dB.
    EXPECT_NEAR (settledGainDb (threshold, threshold, 1.5f), -0.1667f, 0.005f);   // about 0.17 dB at the threshold
}

TEST (GlueCompressor, AttackAndReleaseFollowTheirTimeConstantsOnAStep)
{
    // Reference: the detector and the gain ballistics written out in double precision.
    const double fs = 48000.0;
    // det smooths the signal power over 30 ms, while att (15 ms) and rel (160 ms) smooth the
    // linear gain; each is the one-pole coefficient exp(-1/(tau*fs)).
    const double det = std::exp (-1.0 / (0.030 * fs)), att = std::exp (-1.0 / (0.015 * fs)), rel = std::exp (-1.0 / (0.160 * fs));
    const double threshold = -20.0, slope = 1.0 / 2.0 - 1.0;

    GlueCompressor glue;
    glue.prepare (fs, 512);
    glue.setSettings ({ (float) threshold, 2.0f });

    double d = 0.0, g = 1.0, worst = 0.0;
    // One-sample blocks let the reported gain be compared with the reference after every sample.
    std::vector<float> l (1), r (1);
    for (int i = 0; i < (int) fs; ++i)
    {
        const double a = (i >= 4800 && i < 24000) ? 0.5 : 0.01;   // a 400 ms step of +34 dB
        l[0] = r[0] = (float) a;
        glue.process ({ l.data(), r.data(), 1 });

        d = (1.0 - det) * a * a + det * d;
        // The 1e-12 keeps the log finite before the detector has charged.
        const double over = 10.0 * std::log10 (d + 1e-12) - threshold;
        const double gainDb = over > 2.0 ? slope * over : (over > -2.0 ? slope * (over + 2.0) * (over + 2.0) * 0.125 : 0.0);
        const double target = std::pow (10.0, gainDb / 20.0);
        // Attack applies while the gain falls toward a lower target, and release applies while it
        // recovers.
        const double c = target < g ? att : rel;
        g = (1.0 - c) * target + c * g;
        worst = std::max (worst, std::abs (g - glue.getGain()));
    }
    EXPECT_LT (worst, 1e-3);

    // And the shape itself: a 14 dB over at ratio 2 settles at -7 dB, most of it within 50 ms.
    GlueCompressor step;
    step.prepare (fs, 512);
    step.setSettings ({ (float) threshold, 2.0f });
    std::vector<float> x (2400, 0.5f), y (2400, 0.5f);
    // An amplitude of 0.5 is about -6 dBFS, 14 dB over the -20 dB threshold, so the target is -7
    // dB; 2400 samples are 50 ms at 48 kHz.
    step.process ({ x.data(), y.data(), 2400 });                // 50 ms into the step
    EXPECT_LT (juce::Decibels::gainToDecibels (step.getGain()), -5.0f);
    std::vector<float> more (48000, 0.5f), more2 (48000, 0.5f);
    step.process ({ more.data(), more2.data(), 48000 });
    EXPECT_NEAR (juce::Decibels::gainToDecibels (step.getGain()), -7.0f, 0.05f);
}

TEST (GlueCompressor, AutomaticThresholdAndRatio)
{
    const auto manual = GlueCompressor::settingsFor (-12.0f, 2.0f, false, -20.0f, 0.5f);
    EXPECT_FLOAT_EQ (manual.thresholdDb, -12.0f);
    EXPECT_FLOAT_EQ (manual.ratio, 2.0f);

    const auto automatic = GlueCompressor::settingsFor (-12.0f, 2.0f, true, -20.0f, 0.5f);
    EXPECT_FLOAT_EQ (automatic.thresholdDb, -18.0f);
    EXPECT_FLOAT_EQ (automatic.ratio, 1.5f);

    const auto fullRevive = GlueCompressor::settingsFor (-12.0f, 2.0f, true, -20.0f, 1.0f);
    EXPECT_FLOAT_EQ (fullRevive.ratio, 1.0f);
    // Ratio 1 makes the slope 1/1 - 1 = 0, so even a full-scale constant stays at unity gain.
    EXPECT_NEAR (settledGainDb (0.0f, fullRevive.thresholdDb, fullRevive.ratio), 0.0f, 1e-6f);
}

TEST (GlueCompressor, MonoDetectsTheChannelItselfAndMultipliesOnce)
{
    GlueCompressor mono, stereo;
    for (auto* g : { &mono, &stereo })
    {
        g->prepare (44100.0, 512);
        g->setSettings ({ -20.0f, 2.0f });
    }
    auto m = Signals::noise (1, 22050, 0.8f, 51);
    auto s = Signals::noise (2, 22050, 0.8f, 51);
    // Channel 1 becomes a copy of channel 0, and the mono buffer gets the same samples, so both
    // compressors see the same signal.
    s.copyFrom (1, 0, s, 0, 0, 22050);
    m.copyFrom (0, 0, s, 0, 0, 22050);

    // A null right pointer selects the mono case; the values returned by process must agree
    // exactly, and so must the processed samples.
    const float monoDb = mono.process ({ m.getWritePointer (0), nullptr, 22050 });
    const float stereoDb = stereo.process ({ s.getWritePointer (0), s.getWritePointer (1), 22050 });
    EXPECT_FLOAT_EQ (monoDb, stereoDb);
    EXPECT_LT (monoDb, -1.0f);
    EXPECT_EQ (Signals::maxAbsDifference (m, s), 0.0f);
}

TEST (GlueCompressor, ReportsItsReductionAndReleasesOnSilence)
{
    ChainHarness h;
    auto loud = Signals::noise (2, 48000, 0.9f, 52);
    h.run (loud);
    // Loud noise at 0.9 must drive the reduction past -0.5 dB while the report stays at or above
    // -100 dB.
    const float reduction = h.report().glueGainReductionDb;
    EXPECT_LT (reduction, -0.5f);
    EXPECT_GE (reduction, -100.0f);

    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    h.run (silence);
    // After a second of silence, the release must bring the reported reduction back to within 0.05
    // dB of none.
    EXPECT_GT (h.report().glueGainReductionDb, -0.05f);
}
