#include "SampleCheck.h"

#include <cmath>

juce::String NonFiniteSamples::describe (const juce::String& fileName, double sampleRate, int channels) const
{
    const auto channelName = channels == 1 ? juce::String ("the only channel")
                                           : "channel " + juce::String (firstChannel + 1) + (firstChannel == 0 ? " (left)" : " (right)");
    return fileName + " has " + juce::String (count)
           + (count == 1 ? " sample that is not a number" : " samples that are not numbers")
           + " (NaN or infinity); the first is at "
           + juce::String ((double) firstSample / sampleRate, 3) + " s (sample " + juce::String (firstSample) + ") in "
           + channelName + ". Nothing was written.";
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
                if (std::isfinite (block.getSample (c, i)))
                    continue;
                if (found.count++ == 0)
                {
                    found.firstSample = position + i;
                    found.firstChannel = c;
                }
            }
        }
    }
    return found;
}
