#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// 4x oversampling in two 2x half-band polyphase IIR stages with integer latency: the same
// filters, arithmetic and latency compensation as juce::dsp::Oversampling<float> built with
// (2 channels, 2 stages, filterHalfBandPolyphaseIIR, max quality, integer latency), so the
// results are bit-identical. It runs both channels of a stereo block in one loop; the
// allpass cascades are serial recursions, and two independent ones keep the CPU busy.
class PolyphaseOversampler
{
public:
    PolyphaseOversampler();

    void initProcessing (size_t maximumNumberOfSamplesBeforeOversampling);
    void reset() noexcept;
    float getLatencyInSamples() const noexcept { return latency; }

    // At most two channels and the prepared number of samples.
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

private:
    struct Cascade
    {
        std::vector<float> alphas;
        int directStages = 0;
        std::array<std::vector<float>, 2> state;   // one allpass state per stage and channel
    };

    struct Stage
    {
        Cascade up, down;
        std::array<float, 2> delayDown {};
        juce::AudioBuffer<float> buffer;            // the stage's output at its doubled rate

        void processUp (const float* const* in, int channels, size_t n) noexcept;
        void processDown (float* const* out, int channels, size_t n) noexcept;
        void snapStatesToZero (Cascade& cascade) noexcept;
    };

    // The first-order Thiran all-pass that rounds the latency up to whole samples, with the
    // arithmetic of juce::dsp::DelayLine<float, Thiran> for delays below two samples.
    struct ThiranDelay
    {
        void setDelay (float delay) noexcept;
        void reset() noexcept;
        void process (float* samples, int channel, size_t n) noexcept;
        void processStereoFirstOrder (float* left, float* right, size_t n) noexcept;

        int delayInt = 0;
        float delayFrac = 0.0f, alpha = 0.0f;
        std::array<std::array<float, 3>, 2> history {};   // x[n-1], x[n-2], x[n-3]
        std::array<float, 2> previousOutput {};
    };

    static Cascade design (float transitionWidth, float stopbandDb);

    std::array<Stage, 2> stages;
    ThiranDelay delay;
    float uncompensatedLatency = 0.0f, fractionalDelay = 0.0f, latency = 0.0f;
};
