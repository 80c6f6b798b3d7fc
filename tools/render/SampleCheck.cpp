#include "SampleCheck.h"
#include "dsp/InputGuard.h"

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

NonFiniteSamples findNonFiniteSamples (RenderSource& source)
{
    NonFiniteSamples found;
    const int blockSize = 1 << 16;
    juce::AudioBuffer<float> block (source.channels(), blockSize);
    for (juce::int64 position = 0; position < source.length(); position += blockSize)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, source.length() - position);
        source.read (block, position, n);
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < source.channels(); ++c)
            {
                const float v = block.getSample (c, i);
                if (! std::isfinite (v))
                {
                    if (found.count++ == 0)
                    {
                        found.firstSample = position + i;
                        found.firstChannel = c;
                    }
                }
                else if (std::abs (v) > InputGuard::largestSample && found.hugeCount++ == 0)
                {
                    found.firstHugeSample = position + i;
                    found.firstHugeChannel = c;
                }
            }
        }
    }
    return found;
}
