/*
 * Stereo-linked compression in place. prepare sets the detector, attack and release coefficients
 * and resets; setSettings turns the ratio into a slope. Per sample, process smooths the mean
 * square of the first and last channels and converts it to dB. It reads the static curve, smooths
 * the linear gain toward its target, and applies that gain to both channels.
 */
#include "GlueCompressor.h"
#include "dsp/OnePole.h"
#include "dsp/Decibels.h"

#include <cmath>

void GlueCompressor::prepare (double sampleRate, int) noexcept
{
    detectorCoeff = onePoleCoefficient (0.030, sampleRate);
    attackCoeff = onePoleCoefficient (0.015, sampleRate);
    releaseCoeff = onePoleCoefficient (0.160, sampleRate);
    reset();
}

void GlueCompressor::reset() noexcept
{
    detector = 0.0f;
    gain = 1.0f;
}

void GlueCompressor::setSettings (Settings settings) noexcept
{
    thresholdDb = settings.thresholdDb;
    // For example, ratio 4 gives slope -0.75, so 8 dB over the knee gives -6 dB.
    slope = 1.0f / settings.ratio - 1.0f;
}

float GlueCompressor::process (StereoView block) noexcept
{
    float* first = block.left;
    float* last = block.last();
    const int numSamples = block.numSamples;
    float smallest = 1.0f;
    const bool stereo = ! block.isMono();

    for (int i = 0; i < numSamples; ++i)
    {
        // In a mono view first and last are the same channel, so p is the sample squared.
        const float p = 0.5f * (first[i] * first[i] + last[i] * last[i]);
        detector = (1.0f - detectorCoeff) * p + detectorCoeff * detector;
        // The 1e-12 keeps log10 off zero, so silence reads -120 dB.
        const float level = 10.0f * std::log10 (detector + 1e-12f);
        const float gainDb = gainForOverDb (level - thresholdDb, slope);
        const float target = gainDb < 0.0f ? std::pow (10.0f, gainDb * 0.05f) : 1.0f;
        // The attack coefficient applies when gain must fall, the release when it recovers.
        const float coeff = target < gain ? attackCoeff : releaseCoeff;
        gain = (1.0f - coeff) * target + coeff * gain;

        first[i] *= gain;
        if (stereo)
            last[i] *= gain;
        smallest = std::fmin (smallest, gain);
    }

    // smallest starts at unity, so an empty block returns 0 dB.
    return Db::fromGain (smallest);
}
