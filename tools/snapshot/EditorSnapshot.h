#pragma once

#include <juce_graphics/juce_graphics.h>

class KelvaneProcessor;

#include <functional>

// Opens the processor's real editor off screen at the scale (1.0 to 1.5), runs `whileOpen`
// (or lets pending messages arrive), and renders the window into an image at its pixel size.
juce::Image renderEditor (KelvaneProcessor& processor, float scale, const std::function<void()>& whileOpen = {});

// Writes the image as PNG through a temporary file beside the target, moved into place only
// when complete. Returns an error text, or an empty string.
juce::String writePngAtomically (const juce::Image& image, const juce::File& target);
