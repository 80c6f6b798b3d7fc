#pragma once

#include <juce_graphics/juce_graphics.h>

// Writes the image as PNG through a temporary file beside the target, moved into place only
// when complete. Returns an error text, or an empty string.
juce::String writePngAtomically (const juce::Image& image, const juce::File& target);
