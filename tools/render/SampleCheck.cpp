#include "SampleCheck.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>

namespace
{
    juce::String place (juce::int64 sample, int channel, double sampleRate, int channels)
    {
        const auto channelName = channels == 1 ? juce::String ("the only channel")
                                               : "channel " + juce::String (channel + 1) + (channel == 0 ? " (left)" : " (right)");
        return juce::String ((double) sample / sampleRate, 3) + " s (sample " + juce::String (sample) + ") in " + channelName;
    }
}

juce::String NonFiniteSamples::describe (const juce::String& fileName, double sampleRate, int channels) const
{
    return fileName + " has " + juce::String (count)
           + (count == 1 ? " sample that is not a number" : " samples that are not numbers")
           + " (NaN or infinity); the first is at " + place (firstSample, firstChannel, sampleRate, channels)
           + ". Nothing was written.";
}

juce::String NonFiniteSamples::describeHuge (const juce::String& fileName, double sampleRate, int channels) const
{
    return fileName + " has " + juce::String (hugeCount) + (hugeCount == 1 ? " sample" : " samples")
           + " beyond +60 dBFS, mastered as silence; the first is at " + place (firstHugeSample, firstHugeChannel, sampleRate, channels) + ".";
}

NonFiniteSamples findNonFiniteSamples (const juce::AudioBuffer<float>& audio)
{
    NonFiniteSamples found;
    const int channels = audio.getNumChannels(), total = audio.getNumSamples();
    constexpr int blockSize = 1 << 14;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        // Real audio is ordinary throughout: one vectorised pass over each block tells so.
        bool ordinary = true;
        for (int c = 0; c < channels; ++c)
        {
            const float* x = audio.getReadPointer (c, start);
            for (int i = 0; i < n; ++i)
                ordinary &= std::abs (x[i]) <= InputGuard::largestSample;   // false for NaN too
        }
        if (ordinary)
            continue;

        // In time order, so the first found is the first heard.
        for (int i = start; i < start + n; ++i)
        {
            for (int c = 0; c < channels; ++c)
            {
                const float v = audio.getSample (c, i);
                if (! std::isfinite (v))
                {
                    if (found.count++ == 0)
                    {
                        found.firstSample = i;
                        found.firstChannel = c;
                    }
                }
                else if (std::abs (v) > InputGuard::largestSample && found.hugeCount++ == 0)
                {
                    found.firstHugeSample = i;
                    found.firstHugeChannel = c;
                }
            }
        }
    }
    return found;
}
