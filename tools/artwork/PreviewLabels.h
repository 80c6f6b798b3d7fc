#pragma once

#include <juce_graphics/juce_graphics.h>

// A rough stand-in for what the editor prints over the plate (titles, legends, key captions,
// knob scales) and the tube in its window, drawn on previews only, to judge whether the plate keeps them readable.
namespace art
{
juce::Image withLabels (const juce::Image& plate, const juce::Image& tube, bool darkFinish);
}
