#include "Resampler.h"

#include <soxr.h>

#include <cmath>
#include <future>
#include <memory>

namespace
{
    // One channel through libsoxr's very-high-quality recipe, flushed at the end. Returns
    // libsoxr's complaint, or nothing.
    juce::String convertChannel (const float* input, int length, float* output, size_t outLength, double fromRate, double toRate)
    {
        const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
        soxr_error_t problem = nullptr;
        std::unique_ptr<soxr, void (*) (soxr_t)> converter (soxr_create (fromRate, toRate, 1, &problem, &io, &quality, nullptr),
                                                            soxr_delete);
        if (converter == nullptr || problem != nullptr)
            return juce::String ("libsoxr: ") + (problem != nullptr ? problem : "cannot convert");

        constexpr int chunk = 1 << 14;
        size_t written = 0;
        for (int start = 0; ; start += chunk)
        {
            const bool last = start >= length;
            const int n = last ? 0 : std::min (chunk, length - start);
            const float* in[1] = { last ? nullptr : input + start };
            float* out[1] = { output + written };
            size_t done = 0;
            // Input null at the end: soxr then flushes what it still holds.
            if ((problem = soxr_process (converter.get(), last ? nullptr : in, (size_t) n, nullptr, out, outLength - written, &done)) != nullptr)
                return juce::String ("libsoxr: ") + problem;
            written += done;
            if (written >= outLength || (last && done == 0))
                return {};
        }
    }
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double fromRate, double toRate, juce::String& error)
{
    const int channels = input.getNumChannels();
    const auto outLength = (juce::int64) std::llround ((double) input.getNumSamples() * toRate / fromRate);
    if (outLength <= 0 || outLength > std::numeric_limits<int>::max())
    {
        error = "cannot convert " + juce::String (input.getNumSamples()) + " samples from " + juce::String (fromRate) + " to "
                + juce::String (toRate) + " Hz";
        return {};
    }

    juce::AudioBuffer<float> output (channels, (int) outLength);
    output.clear();
    // The channels are independent: a stereo file's are converted side by side, one per core.
    // The pointers are taken here, before the second thread starts: taking a write pointer
    // marks the whole buffer as written, which two threads must not do at once.
    float* const out[2] = { output.getWritePointer (0), output.getWritePointer (channels - 1) };
    const auto convert = [&, out] (int c) {
        return convertChannel (input.getReadPointer (c), input.getNumSamples(), out[c], (size_t) outLength, fromRate, toRate);
    };
    auto second = channels > 1 ? std::async (std::launch::async, convert, 1) : std::future<juce::String> {};
    error = convert (0);
    if (second.valid() && error.isEmpty())
        error = second.get();
    else if (second.valid())
        second.wait();
    return error.isEmpty() ? output : juce::AudioBuffer<float> {};
}
