#pragma once

#include "Look.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace Kp
{
// One text printed into the plate.
struct PlateText
{
    float x = 0.0f;            // anchor: left end, centre or right end by justification
    float y = 0.0f;            // baseline
    juce::String text;
    int fontKind = plate;
    float height = 10.0f;
    int colourRole = 0;        // 0 ink, 1 legend, 2 heading, 3 dial, 4 accent
    int justification = 0;     // 0 left at x, 1 centred on x, 2 right end at x
    float tracking = 0.0f;     // extra letter spacing in px
    float rotation = 0.0f;     // degrees clockwise about (x, y)
    bool doubleStrike = false; // glyphs again 0.35 px to the right
};

// Renders a static layer once into an image at the context's physical pixel density and
// blits it. The image is remade when it is missing, its pixel size no longer matches, or the
// pixel scale moved by more than 0.001.
void drawCachedLayer (juce::Graphics& g, juce::Rectangle<int> bounds, bool opaque,
                      juce::Image& cache, float& cacheScale,
                      const std::function<void (juce::Graphics&)>& draw);

// One line of text in the current colour, its baseline at baselineY, anchored by justification.
void drawLabel (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                float x, float baselineY, int justification, bool doubleStrike);

// A plate text embossed to suit the finish: on the dark finish a shadow above and a faint
// light edge below, on the light finish a light edge below and a faint shadow above.
void drawPlateText (juce::Graphics& g, const Finish& finish, const PlateText& t, float alpha);
}
