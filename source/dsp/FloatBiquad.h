#pragma once

#include <juce_dsp/juce_dsp.h>

// A second-order filter in transposed direct form II, single precision, for detectors that run
// every sample: exactly the arithmetic of juce::dsp::IIR::Filter<float>::processSample,
// without its per-call checks and coefficient look-up.
class FloatBiquad
{
public:
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& design) noexcept
    {
        jassert (design.getFilterOrder() == 2);
        const auto* c = design.getRawCoefficients();
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
    }

    void reset() noexcept { s0 = s1 = 0.0f; }

    float process (float x) noexcept
    {
        const float y = (b0 * x) + s0;
        s0 = (b1 * x) - (a1 * y) + s1;
        s1 = (b2 * x) - (a2 * y);
        return y;
    }

private:
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s0 = 0.0f, s1 = 0.0f;
};
