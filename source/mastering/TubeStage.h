#pragma once

#include "dsp/DoubleBiquad.h"
#include "dsp/FastTanh.h"
#include "dsp/PolyphaseOversampler.h"
#include "dsp/RedesignRule.h"
#include "dsp/StereoView.h"

#include <juce_dsp/juce_dsp.h>

// The 12AX7-style stage: a warmth tilt (low shelf up, high shelf down) and a biased tanh
// shaper at four times the sample rate, followed there by an 8 Hz DC-blocking high-pass.
// Latency: the oversampler's integer latency (see getLatencyInSamples).
class TubeStage
{
public:
    using Oversampler = PolyphaseOversampler;

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    int getLatencyInSamples() const noexcept;

    // Redesigns the shelves by the redesign rule: when warmth (0…1) moved by more than 0.002
    // since the last design, or settled elsewhere. Returns true when it did.
    bool updateWarmthIfMoved (float warmth, bool settled = false) noexcept;
    void updateWarmth (float warmth) noexcept;

    // Per-block constants from drive (0…10) and bias (0…1).
    void updateTubeConstants (float drive, float bias) noexcept;

    // In place; at most the prepared number of samples.
    void process (StereoView block) noexcept;

    // The static curve the oversampled shaper applies (before the DC blocker).
    float transfer (float x) const noexcept
    {
        return (FastTanh::tanh (x * tubePreGain * 0.25f + tubeBiasOffset) - dcReference) * tubeMakeup;
    }

    float getPreGain() const noexcept    { return tubePreGain; }
    float getBiasOffset() const noexcept { return tubeBiasOffset; }
    float getMakeup() const noexcept     { return tubeMakeup; }
    float getLastWarmth() const noexcept { return warmthDesign.lastDesigned(); }

private:
    void shapeChannel (float* samples, size_t count) noexcept;
    void designWarmth (float warmth) noexcept;

    double sampleRate = 44100.0;
    DoubleBiquad warmthLowShelf, warmthHighShelf;   // double: the 140 Hz shelf's poles sit near 1
    Oversampler oversampler;   // the dry path uses one of the same kind, so both line up
    DoubleBiquad dcBlocker;   // 8 Hz second-order Butterworth high-pass at 4x, double precision
    RedesignRule warmthDesign;
    float tubePreGain = 1.0f, tubeBiasOffset = 0.0f, tubeMakeup = 1.0f, dcReference = 0.0f;
};
