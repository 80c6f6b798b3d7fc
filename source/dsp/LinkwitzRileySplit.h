#pragma once

#include <array>
#include <cmath>

// A fourth-order Linkwitz-Riley crossover giving both bands of one input: the arithmetic of
// two juce::dsp::LinkwitzRileyFilter<float> (a low-pass and a high-pass) fed the same signal,
// whose identical first sections are computed once here. Up to two channels.
class LinkwitzRileySplit
{
public:
    void setCutoff (float cutoffHz, double sampleRate) noexcept
    {
        g = (float) std::tan (3.141592653589793 * cutoffHz / sampleRate);
        r2 = (float) std::sqrt (2.0);
        h = (float) (1.0 / (1.0 + r2 * g + g * g));
    }

    void reset() noexcept { state = {}; }

    void process (int channel, float x, float& low, float& high) noexcept
    {
        auto& s = state[(std::size_t) channel];
        const float k = r2 + g;

        const float yH = (x - k * s.shared1 - s.shared2) * h;
        const float yB = g * yH + s.shared1;
        s.shared1 = g * yH + yB;
        const float yL = g * yB + s.shared2;
        s.shared2 = g * yB + yL;

        const float lowH = (yL - k * s.low1 - s.low2) * h;
        const float lowB = g * lowH + s.low1;
        s.low1 = g * lowH + lowB;
        const float lowL = g * lowB + s.low2;
        s.low2 = g * lowB + lowL;

        const float highH = (yH - k * s.high1 - s.high2) * h;
        const float highB = g * highH + s.high1;
        s.high1 = g * highH + highB;
        const float highL = g * highB + s.high2;
        s.high2 = g * highB + highL;

        low = lowL;
        high = highH;
    }

private:
    struct Channel { float shared1 = 0, shared2 = 0, low1 = 0, low2 = 0, high1 = 0, high2 = 0; };
    std::array<Channel, 2> state {};
    float g = 0.0f, r2 = 1.4142135f, h = 1.0f;
};
