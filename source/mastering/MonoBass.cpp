/*
 * Splits each stereo sample into mid and side and high-passes only the side through two float
 * biquads in series. It then rebuilds left and right from the untouched mid.
 */
#include "MonoBass.h"
#include "dsp/FrequencyLimit.h"

void MonoBass::prepare (double sampleRate, int)
{
    using Design = juce::dsp::IIR::Coefficients<float>;
    const auto corner = limitToBand (120.0f, sampleRate);
    sideFirst.setCoefficients (*Design::makeHighPass (sampleRate, corner, 0.54f));
    // The Q values 0.54 and 1.31 are the two pole-pair Qs of a fourth-order Butterworth at one
    // shared corner.
    sideSecond.setCoefficients (*Design::makeHighPass (sampleRate, corner, 1.31f));
    reset();
}

void MonoBass::reset() noexcept
{
    sideFirst.reset();
    sideSecond.reset();
}

void MonoBass::process (StereoView block) noexcept
{
    // A mono block returns before the side filters run, so their memory stays as it was.
    if (block.isMono())
        return;

    float* left = block.left;
    float* right = block.right;
    for (int i = 0; i < block.numSamples; ++i)
    {
        const float mid = 0.5f * (left[i] + right[i]);
        const float side = sideSecond.process (sideFirst.process (0.5f * (left[i] - right[i])));
        left[i] = mid + side;
        right[i] = mid - side;
    }
}
