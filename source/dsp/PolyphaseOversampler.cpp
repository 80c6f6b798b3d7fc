#include "PolyphaseOversampler.h"

namespace
{
    constexpr int numStages = 2;
    constexpr int maxSections = 32;

    // Four lanes: the direct and the delayed path of both channels, which are independent
    // recursions. Each lane does exactly the scalar section's float operations.
    using Lanes = float __attribute__ ((vector_size (16)));

    // One first-order allpass section of the cascade: y = a x + s; s = x - a y.
    inline float allpass (float input, float alpha, float& state) noexcept
    {
        const float output = alpha * input + state;
        state = input - alpha * output;
        return output;
    }

}

namespace
{
    // The cascade's sections that both paths have, held as lanes for one block: coefficients
    // and states of direct section k beside delayed section k.
    struct LanedSections
    {
        LanedSections (const std::vector<float>& alphas, int direct, std::array<std::vector<float>, 2>& state)
            : shared ((int) alphas.size() - direct), first (direct), states (state)
        {
            jassert (shared <= maxSections);
            for (int k = 0; k < shared; ++k)
            {
                const float a = alphas[(size_t) k], b = alphas[(size_t) (direct + k)];
                alpha[k] = Lanes { a, a, b, b };
                lane[k] = Lanes { state[0][(size_t) k], state[1][(size_t) k], state[0][(size_t) (direct + k)], state[1][(size_t) (direct + k)] };
            }
        }

        ~LanedSections()
        {
            for (int k = 0; k < shared; ++k)
            {
                states[0][(size_t) k] = lane[k][0];
                states[1][(size_t) k] = lane[k][1];
                states[0][(size_t) (first + k)] = lane[k][2];
                states[1][(size_t) (first + k)] = lane[k][3];
            }
        }

        Lanes run (Lanes v) noexcept
        {
            for (int k = 0; k < shared; ++k)
            {
                const Lanes out = alpha[k] * v + lane[k];
                lane[k] = v - alpha[k] * out;
                v = out;
            }
            return v;
        }

        int shared, first;
        std::array<std::vector<float>, 2>& states;
        Lanes alpha[maxSections], lane[maxSections];
    };
}

PolyphaseOversampler::Cascade PolyphaseOversampler::design (float transitionWidth, float stopbandDb)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    Cascade cascade;
    for (int i = 0; i < structure.directPath.size(); ++i)
        cascade.alphas.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    // The delayed path's first entry is the pure delay itself.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        cascade.alphas.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    const int count = (int) cascade.alphas.size();
    cascade.directStages = count - count / 2;
    for (auto& s : cascade.state)
        s.assign ((size_t) count, 0.0f);
    return cascade;
}

PolyphaseOversampler::PolyphaseOversampler()
{
    // Transition widths and stop-band attenuations of JUCE's maximum-quality stages.
    stages[0].up = design (0.05f, -90.0f);
    stages[0].down = design (0.06f, -75.0f);
    stages[1].up = design (0.10f, -80.0f);
    stages[1].down = design (0.12f, -65.0f);

    // The stage latencies come from the filters' phase response; JUCE's own oversampler
    // computes them from the same designs, so it is asked once here.
    juce::dsp::Oversampling<float> reference (2, numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    uncompensatedLatency = reference.getLatencyInSamples();

    fractionalDelay = 1.0f - (uncompensatedLatency - std::floor (uncompensatedLatency));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    latency = uncompensatedLatency + fractionalDelay;
}

void PolyphaseOversampler::initProcessing (size_t maximumSamples)
{
    size_t samples = maximumSamples;
    for (auto& stage : stages)
    {
        samples *= 2;
        stage.buffer.setSize (2, (int) samples, false, false, true);
    }
    delay.setDelay (fractionalDelay);
    reset();
}

void PolyphaseOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        stage.buffer.clear();
        for (auto* cascade : { &stage.up, &stage.down })
            for (auto& s : cascade->state)
                std::fill (s.begin(), s.end(), 0.0f);
        stage.delayDown = { 0.0f, 0.0f };
    }
    delay.reset();
}

void PolyphaseOversampler::ThiranDelay::setDelay (float newDelay) noexcept
{
    const float d = juce::jlimit (0.0f, 2.0f, newDelay);
    delayInt = (int) std::floor (d);
    delayFrac = d - (float) delayInt;
    if (delayFrac < 0.618f && delayInt >= 1)
    {
        delayFrac++;
        delayInt--;
    }
    alpha = (1.0f - delayFrac) / (1.0f + delayFrac);
}

void PolyphaseOversampler::ThiranDelay::reset() noexcept
{
    for (auto& h : history)
        h.fill (0.0f);
    previousOutput.fill (0.0f);
}

void PolyphaseOversampler::ThiranDelay::process (float* samples, int channel, size_t n) noexcept
{
    auto& h = history[(size_t) channel];
    float v = previousOutput[(size_t) channel];

    for (size_t i = 0; i < n; ++i)
    {
        // recent[k] = x[n - k]
        const float recent[4] = { samples[i], h[0], h[1], h[2] };
        const float value1 = recent[delayInt], value2 = recent[delayInt + 1];
        const float output = delayFrac == 0.0f ? value1 : value2 + alpha * (value1 - v);
        v = output;
        h = { recent[0], recent[1], recent[2] };
        samples[i] = output;
    }
    previousOutput[(size_t) channel] = v;
}

void PolyphaseOversampler::ThiranDelay::processStereoFirstOrder (float* left, float* right, size_t n) noexcept
{
    // delayInt 0: value1 is the input, value2 the previous input; the same arithmetic as
    // process(), both channels at once. The older history is kept for process().
    auto& hl = history[0];
    auto& hr = history[1];
    float vl = previousOutput[0], vr = previousOutput[1];
    float pl = hl[0], pr = hr[0];
    for (size_t i = 0; i < n; ++i)
    {
        const float xl = left[i], xr = right[i];
        const float yl = delayFrac == 0.0f ? xl : pl + alpha * (xl - vl);
        const float yr = delayFrac == 0.0f ? xr : pr + alpha * (xr - vr);
        vl = yl;
        vr = yr;
        if (n - i <= 3)
        {
            hl = { xl, hl[0], hl[1] };
            hr = { xr, hr[0], hr[1] };
        }
        pl = xl;
        pr = xr;
        left[i] = yl;
        right[i] = yr;
    }
    previousOutput = { vl, vr };
}

void PolyphaseOversampler::Stage::snapStatesToZero (Cascade& cascade) noexcept
{
    for (auto& s : cascade.state)
        for (auto& v : s)
            juce::dsp::util::snapToZero (v);   // as JUCE's own oversampler: off in this build
}

void PolyphaseOversampler::Stage::processUp (const float* const* in, int channels, size_t n) noexcept
{
    const auto* alpha = up.alphas.data();
    const int total = (int) up.alphas.size(), direct = up.directStages;
    float* out[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    float* s[2] = { up.state[0].data(), up.state[1].data() };

    if (channels == 2)
    {
        // The direct path has at most one section more than the delayed one; that one runs
        // after the shared sections, in its place in the direct path's order.
        LanedSections both (up.alphas, direct, up.state);
        for (size_t i = 0; i < n; ++i)
        {
            const Lanes v = both.run (Lanes { in[0][i], in[1][i], in[0][i], in[1][i] });
            float d0 = v[0], d1 = v[1];
            for (int k = both.shared; k < direct; ++k)
            {
                d0 = allpass (d0, alpha[k], s[0][k]);
                d1 = allpass (d1, alpha[k], s[1][k]);
            }
            out[0][i << 1] = d0;
            out[0][(i << 1) + 1] = v[2];
            out[1][i << 1] = d1;
            out[1][(i << 1) + 1] = v[3];
        }
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
        {
            float d = in[0][i];
            for (int k = 0; k < direct; ++k)
                d = allpass (d, alpha[k], s[0][k]);
            float e = in[0][i];
            for (int k = direct; k < total; ++k)
                e = allpass (e, alpha[k], s[0][k]);
            out[0][i << 1] = d;
            out[0][(i << 1) + 1] = e;
        }
    }

    snapStatesToZero (up);
}

void PolyphaseOversampler::Stage::processDown (float* const* out, int channels, size_t n) noexcept
{
    const auto* alpha = down.alphas.data();
    const int total = (int) down.alphas.size(), direct = down.directStages;
    const float* in[2] = { buffer.getReadPointer (0), buffer.getReadPointer (1) };
    float* s[2] = { down.state[0].data(), down.state[1].data() };

    if (channels == 2)
    {
        float delay0 = delayDown[0], delay1 = delayDown[1];
        LanedSections both (down.alphas, direct, down.state);
        for (size_t i = 0; i < n; ++i)
        {
            const Lanes v = both.run (Lanes { in[0][i << 1], in[1][i << 1], in[0][(i << 1) + 1], in[1][(i << 1) + 1] });
            float d0 = v[0], d1 = v[1];
            for (int k = both.shared; k < direct; ++k)
            {
                d0 = allpass (d0, alpha[k], s[0][k]);
                d1 = allpass (d1, alpha[k], s[1][k]);
            }
            out[0][i] = (delay0 + d0) * 0.5f;
            out[1][i] = (delay1 + d1) * 0.5f;
            delay0 = v[2];
            delay1 = v[3];
        }
        delayDown = { delay0, delay1 };
    }
    else
    {
        float delayed = delayDown[0];
        for (size_t i = 0; i < n; ++i)
        {
            float d = in[0][i << 1];
            for (int k = 0; k < direct; ++k)
                d = allpass (d, alpha[k], s[0][k]);
            float e = in[0][(i << 1) + 1];
            for (int k = direct; k < total; ++k)
                e = allpass (e, alpha[k], s[0][k]);
            out[0][i] = (delayed + d) * 0.5f;
            delayed = e;
        }
        delayDown[0] = delayed;
    }

    snapStatesToZero (down);
}

juce::dsp::AudioBlock<float> PolyphaseOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const int channels = (int) std::min<size_t> (2, input.getNumChannels());
    const size_t n = input.getNumSamples();
    const float* in[2] = { input.getChannelPointer (0), input.getChannelPointer ((size_t) channels - 1) };
    stages[0].processUp (in, channels, n);

    const float* mid[2] = { stages[0].buffer.getReadPointer (0), stages[0].buffer.getReadPointer (1) };
    stages[1].processUp (mid, channels, 2 * n);

    return juce::dsp::AudioBlock<float> (stages[1].buffer).getSubBlock (0, 4 * n).getSubsetChannelBlock (0, (size_t) channels);
}

void PolyphaseOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const int channels = (int) std::min<size_t> (2, output.getNumChannels());
    const size_t n = output.getNumSamples();

    float* mid[2] = { stages[0].buffer.getWritePointer (0), stages[0].buffer.getWritePointer (1) };
    stages[1].processDown (mid, channels, 2 * n);

    float* out[2] = { output.getChannelPointer (0), output.getChannelPointer ((size_t) channels - 1) };
    stages[0].processDown (out, channels, n);

    if (fractionalDelay > 0.0f)
    {
        if (channels == 2 && delay.delayInt == 0)
            delay.processStereoFirstOrder (output.getChannelPointer (0), output.getChannelPointer (1), n);
        else
            for (int c = 0; c < channels; ++c)
                delay.process (output.getChannelPointer ((size_t) c), c, n);
    }
}
