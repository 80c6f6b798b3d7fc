#include "Resampler.h"

#include <soxr.h>

#include <cmath>
#include <memory>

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

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    soxr_error_t problem = nullptr;
    std::unique_ptr<soxr, void (*) (soxr_t)> converter (soxr_create (fromRate, toRate, (unsigned) channels, &problem, &io, &quality, nullptr),
                                                        soxr_delete);
    if (converter == nullptr || problem != nullptr)
    {
        error = juce::String ("libsoxr: ") + (problem != nullptr ? problem : "cannot convert");
        return {};
    }

    juce::AudioBuffer<float> output (channels, (int) outLength);
    output.clear();
    constexpr int chunk = 1 << 14;
    size_t written = 0;
    const float* in[2] {};
    float* out[2] {};
    for (int start = 0; ; start += chunk)
    {
        const bool last = start >= input.getNumSamples();
        const int n = last ? 0 : std::min (chunk, input.getNumSamples() - start);
        for (int c = 0; c < channels; ++c)
        {
            in[c] = last ? nullptr : input.getReadPointer (c, start);
            out[c] = output.getWritePointer (c) + written;
        }
        size_t done = 0;
        const auto room = (size_t) outLength - written;
        // Input null at the end: soxr then flushes what it still holds.
        if ((problem = soxr_process (converter.get(), last ? nullptr : in, (size_t) n, nullptr, out, room, &done)) != nullptr)
        {
            error = juce::String ("libsoxr: ") + problem;
            return {};
        }
        written += done;
        if (written >= (size_t) outLength || (last && done == 0))
            break;
    }
    return output;
}
