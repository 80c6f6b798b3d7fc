#pragma once

#include "Canvas.h"
#include "Relief.h"

#include <cstdint>
#include <functional>

// The plate's materials: flat textures laid over an area, and the finishes that relief
// objects made of them use.
namespace art
{
// Brushed aluminium: fine streaks along the brushing direction, smoothed over hundreds of
// pixels along it and hardly at all across it.
void brushedMetal (Canvas& canvas, juce::Rectangle<int> area, Rgb base, std::uint32_t seed, bool vertical = false);

// Near-black anodised plate: slight grain, thousands of faint scratches biased to one
// direction with a few catching the light, and a faint diagonal sheen.
void scratchedBlack (Canvas& canvas, juce::Rectangle<int> area, Rgb base, std::uint32_t seed);

// Walnut with the grain running down the picture, at a point in canvas pixels.
Rgb walnutAt (float x, float y, std::uint32_t seed);

// Dust settled on the unit: small soft specks and a few fibres, painted in this colour,
// except where keepClear (x, y) says a speck would be mistaken for a mark.
void dust (Canvas& canvas, int count, Rgb colour, std::uint32_t seed, const std::function<bool (float, float)>& keepClear);

// Colours of the materials, linear.
Rgb aluminiumColour();
Rgb blackPanelColour();
Rgb goldColour();
Rgb steelColour();

// How they answer the light.
Finish plasticFinish();   // glossy moulded caps
Finish anodisedFinish();  // satin black bezels
Finish goldFinish();      // polished gold trim
Finish steelFinish();     // screws
Finish satinWoodFinish(); // varnished walnut
Finish aluminiumFinish(); // machined edges of the panel
}
