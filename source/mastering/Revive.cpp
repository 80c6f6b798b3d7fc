/*
 * Shapes transients sample by sample. The mid of the block is high-passed and rectified, then
 * tracked by a fast and a slow envelope follower. The gain comes from how the two envelopes
 * compare: it rises when the fast envelope leads and falls when it trails. It is clamped and
 * smoothed, then applied in place to both channels. prepare sets the filter and coefficients
 * before process is used.
 */
#include "Revive.h"
#include "dsp/OnePole.h"
#include "dsp/FrequencyLimit.h"

#include <algorithm>

namespace
{
    // A one-pole follower: the attack coefficient applies while the input exceeds the envelope,
    // and the release coefficient otherwise. The coefficient is the weight kept on the previous
    // envelope.
    float follow (float envelope, float input, float attack, float release) noexcept
    {
        const float c = input > envelope ? attack : release;
        return (1.0f - c) * input + c * envelope;
    }
}

void Revive::prepare (double sampleRate, int)
{
    detector.setCoefficients (*juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, limitToBand (150.0f, sampleRate)));
    reset();
    fastAttack = onePoleCoefficient (0.001, sampleRate);
    fastRelease = onePoleCoefficient (0.040, sampleRate);
    slowAttack = onePoleCoefficient (0.020, sampleRate);
    slowRelease = onePoleCoefficient (0.200, sampleRate);
    gainSmoothing = onePoleCoefficient (0.0005, sampleRate);
}

void Revive::reset() noexcept
{
    detector.reset();
    fast = slow = 0.0f;
    gain = 1.0f;
}

void Revive::process (StereoView block, float amount) noexcept
{
    float* first = block.left;
    float* last = block.last();
    const int numSamples = block.numSamples;
    const bool stereo = ! block.isMono();

    for (int i = 0; i < numSamples; ++i)
    {
        // The rectified, high-passed mid drives both envelopes.
        const float a = std::abs (detector.process (0.5f * (first[i] + last[i])));
        fast = follow (fast, a, fastAttack, fastRelease);
        slow = follow (slow, a, slowAttack, slowRelease);

        // Digital silence has neither transients nor sustain: unity, as after prepare, so a
        // song sounds the same whether silence came before it or not.
        float g = fast > slow ? 1.0f + std::min (1.2f, (fast - slow) / (slow + 1e-4f)) * amount
                              : 1.0f - (1.0f - (fast + 1e-6f) / (slow + 1e-6f)) * 0.3f * amount;
        // With amount 1, fast 0.3 and slow 0.1, the attack branch gives 1 + min(1.2, 2.0) = 2.2.
        // With fast 0.05 and slow 0.1 it gives 1 - 0.5 × 0.3 = 0.85. The clamp bounds the result
        // for amounts above 1.
        g = std::clamp (g, 0.5f, 2.2f);
        // Smoothing keeps gain steps from clicking.
        gain = (1.0f - gainSmoothing) * g + gainSmoothing * gain;

        first[i] *= gain;
        // For mono, only the first channel is scaled.
        if (stereo)
            last[i] *= gain;
    }
}
