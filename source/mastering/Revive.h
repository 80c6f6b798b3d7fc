#pragma once

#include "dsp/StereoView.h"

#include "dsp/FloatBiquad.h"

// Transient shaper: lifts attacks (up to 1 + 1.2 × amount) and lowers the sustain after them
// (down to 1 - 0.3 × amount), from fast and slow envelopes of the 150 Hz high-passed mid.
class Revive
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    // In place; amount 0…1.
    void process (StereoView block, float amount) noexcept;

    float getGain() const noexcept { return gain; }

private:
    FloatBiquad detector;
    float fast = 0.0f, slow = 0.0f, gain = 1.0f;
    float fastAttack = 0.0f, fastRelease = 0.0f, slowAttack = 0.0f, slowRelease = 0.0f, gainSmoothing = 0.0f;
};
