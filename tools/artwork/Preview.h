#pragma once

#include <juce_graphics/juce_graphics.h>

// PNG previews for judging the pictures by eye: each plate at the sizes a user sees it and
// full-resolution crops of the detailed parts.
namespace art
{
// Area-averaging resample, for reductions by any factor.
juce::Image downscale (const juce::Image& source, int width, int height);

bool writePreviews (const juce::Image& walnut, const juce::Image& gold, const juce::Image& tube,
                    const juce::File& folder);
}
