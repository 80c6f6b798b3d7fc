/*
 * Builds fonts from typefaces embedded as binary data, and hides the font API differences between
 * JUCE 7 and JUCE 8. Typefaces creates the four typefaces in its constructor. makeFont and
 * monoFont reach them through juce::SharedResourcePointer, so every call uses the same objects
 * while any holder lives. A typeface that failed to load falls back to the default bold font
 * through fontOrDefault.
 */
#include "Fonts.h"

#include <BinaryData.h>

namespace Kp
{
namespace
{
juce::Typeface::Ptr load (const char* data, int size)
{
    // A null result is handled later by fontOrDefault, which substitutes the default bold font.
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
}

Typefaces::Typefaces()
    : oswald (load (BinaryData::Oswald_ttf, BinaryData::Oswald_ttfSize)),
      bebasNeue (load (BinaryData::BebasNeue_ttf, BinaryData::BebasNeue_ttfSize)),
      spaceMono (load (BinaryData::SpaceMono_ttf, BinaryData::SpaceMono_ttfSize)),
      spaceMonoBold (load (BinaryData::SpaceMonoBold_ttf, BinaryData::SpaceMonoBold_ttfSize))
{
}

namespace fontcompat
{
juce::Font fromTypeface (juce::Typeface::Ptr typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
    return juce::Font (typeface).withHeight (height);
#endif
}

juce::Font defaultBold (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, juce::Font::bold));
#else
    return juce::Font (height, juce::Font::bold);
#endif
}

juce::Font withTracking (const juce::Font& font, float kerningFactor)
{
    return font.withExtraKerningFactor (kerningFactor);
}

float stringWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    // With no glyphs there is no bounding box to measure, so zero is returned directly.
    if (glyphs.getNumGlyphs() == 0)
        return 0.0f;
    // Index -1 takes every glyph, and true counts white space inside the box.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
#endif
}
}

juce::Font fontOrDefault (juce::Typeface::Ptr typeface, float height)
{
    return typeface != nullptr ? fontcompat::fromTypeface (typeface, height) : fontcompat::defaultBold (height);
}

juce::Font makeFont (int kind, float height, float tracking)
{
    juce::SharedResourcePointer<Typefaces> faces;
    // Any kind other than title or mono, including unknown values, gets the plate typeface.
    auto typeface = kind == title ? faces->bebasNeue : kind == mono ? faces->spaceMono : faces->oswald;
    auto font = fontOrDefault (typeface, height);
    // Zero tracking leaves the font as built. Otherwise pixels become a factor of the height: 2.6
    // px on a 9.5 px label gives about 0.274.
    if (tracking != 0.0f)
        font = fontcompat::withTracking (font, tracking / height);
    return font;
}

juce::Font monoFont (float height, bool bold)
{
    juce::SharedResourcePointer<Typefaces> faces;
    return fontOrDefault (bold ? faces->spaceMonoBold : faces->spaceMono, height);
}
}
