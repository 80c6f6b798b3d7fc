#pragma once

#include <juce_graphics/juce_graphics.h>

// The glowing valve shown in the tube window.
namespace art
{
constexpr int tubePictureWidth = 480;
constexpr int tubePictureHeight = 600;

juce::Image makeTubePicture();
}
