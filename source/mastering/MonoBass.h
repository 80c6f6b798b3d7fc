#pragma once

#include "dsp/FloatBiquad.h"
#include "dsp/StereoView.h"

// Sums the stereo image below 120 Hz to mono: the side signal passes a fourth-order
// Butterworth high-pass at 120 Hz (two biquads), the mid signal is untouched.
class MonoBass
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    // In place on a stereo block; a mono block has no side and passes untouched.
    void process (StereoView block) noexcept;

private:
    FloatBiquad sideFirst, sideSecond;
};
