#include "MonoBass.h"
#include "../engine/FrequencyLimit.h"

void MonoBass::prepare (double sampleRate)
{
    using Design = juce::dsp::IIR::Coefficients<float>;
    const auto corner = limitToBand (120.0f, sampleRate);
    sideFirst.coefficients = Design::makeHighPass (sampleRate, corner, 0.54f);
    sideSecond.coefficients = Design::makeHighPass (sampleRate, corner, 1.31f);
    sideFirst.reset();
    sideSecond.reset();
}

void MonoBass::process (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = 0.5f * (left[i] + right[i]);
        const float side = sideSecond.processSample (sideFirst.processSample (0.5f * (left[i] - right[i])));
        left[i] = mid + side;
        right[i] = mid - side;
    }
}
