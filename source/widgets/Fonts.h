#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Kp
{
// Which of the embedded typefaces a printed text uses.
enum FontKind : int
{
    plate = 0, // Oswald Regular
    title = 1, // Bebas Neue Regular
    mono  = 2, // Space Mono Regular
};

// The typeface of the kind (unknown kinds give Oswald) at the height. Tracking is extra letter
// spacing in pixels at that height; it becomes a kerning factor of tracking / height.
// A typeface that cannot be created gives the default font in bold.
juce::Font makeFont (int kind, float height, float tracking);

// Space Mono Regular, or Bold, at the height.
juce::Font monoFont (float height, bool bold);

// The typeface at the height, or the default font in bold when the typeface is missing.
juce::Font fontOrDefault (juce::Typeface::Ptr typeface, float height);

// The four typefaces, made from the embedded data once for as long as anyone holds them.
// Held through juce::SharedResourcePointer (the look does), so they never outlive JUCE's
// font machinery when a host unloads the plug-in; fonts keep their own typeface alive.
struct Typefaces
{
    Typefaces();

    juce::Typeface::Ptr oswald, bebasNeue, spaceMono, spaceMonoBold;
};

namespace fontcompat
{
// JUCE 8 builds fonts from FontOptions and measures strings with GlyphArrangement; JUCE 7
// lacks both. These give the same results on either.
juce::Font fromTypeface (juce::Typeface::Ptr typeface, float height);
juce::Font defaultBold (float height);
juce::Font withTracking (const juce::Font& font, float kerningFactor);
// Width of the bounding box of all glyphs of a single line, white space included.
float stringWidth (const juce::Font& font, const juce::String& text);
}
}
