#pragma once

#include "TargetMode.h"
#include "dsp/DoubleBiquad.h"
#include "dsp/StereoView.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The target's tone curve: high-pass, low shelf at 100 Hz, peak, high shelf at 10 kHz, in
// series on every channel. Changing mode swaps coefficients and keeps the filter states.
// Double precision: a 20 Hz high-pass in float amplifies the rounding of its input (its poles
// sit within 0.002 of 1), so the output would depend on how earlier stages happened to round,
// for example with the host's block size.
class ModeEq
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void setMode (const TargetMode& mode) noexcept;
    // In place.
    void process (StereoView block) noexcept;

private:
    double sampleRate = 44100.0;
    std::array<DoubleBiquad, 4> filters;   // high-pass, low shelf, peak, high shelf
};
