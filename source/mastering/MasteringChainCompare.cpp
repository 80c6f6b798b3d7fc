// COMPARE: the original, aligned with the master and matched to its loudness, crossfaded into
// the output and written out for a render that asks for it.
#include "MasteringChain.h"
#include "dsp/Decibels.h"

#include <algorithm>
#include <cmath>

void MasteringChain::compareWithOriginal (juce::AudioBuffer<float>& buffer, int C, int offset) noexcept
{
    const int N = buffer.getNumSamples();
    const auto& readings = meters.readings();
    match.update (readings.shortTermLufs, readings.originalShortTermLufs, N);
    matchGain.setTargetValue (Db::toGain (match.gainDb()));
    compareRamp.setTargetValue (controls.compare ? 1.0f : 0.0f);

    auto* out = controls.comparisonOut;
    const bool writeOut = out != nullptr && out->getNumChannels() >= C && out->getNumSamples() >= offset + N;
    const bool crossfade = compareRamp.isSmoothing() || compareRamp.getTargetValue() > 0.0f;
    if (! writeOut && ! crossfade)
    {
        matchGain.skip (N);
        return;
    }

    // The original here is the input delayed by the whole latency, as the bypass plays it:
    // switching does not move the music in time. A linear crossfade keeps the sum of
    // correlated signals at their level.
    for (int i = 0; i < N; ++i)
    {
        const float g = matchGain.getNextValue();
        const float k = compareRamp.getNextValue();
        for (int c = 0; c < C; ++c)
        {
            const float original = g * bypassDryBuffer.getSample (c, i);
            if (writeOut)
                out->setSample (c, offset + i, original);
            if (crossfade)
            {
                float* y = buffer.getWritePointer (c) + i;
                *y = k * original + (1.0f - k) * *y;
            }
        }
    }
}
