#pragma once

#include <juce_graphics/juce_graphics.h>

// The two faceplate pictures at artScale: brushed aluminium between walnut cheeks, and black
// anodised with gold trim.
namespace art
{
juce::Image makeWalnutPlate();
juce::Image makeGoldPlate();
}
