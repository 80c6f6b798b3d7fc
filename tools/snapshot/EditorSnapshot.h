#pragma once

#include "render/PngFile.h"

#include <juce_graphics/juce_graphics.h>

class KelvaneProcessor;

#include <functional>

// Opens the processor's real editor off screen at the scale (1.0 to 1.5), runs `whileOpen`
// (or lets pending messages arrive), and renders the window into an image at its pixel size.
juce::Image renderEditor (KelvaneProcessor& processor, float scale, const std::function<void()>& whileOpen = {});

