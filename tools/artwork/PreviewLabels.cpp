/*
 * Draws a rough impression of the editor's overlay onto a copy of a plate: the tube image clipped
 * to its window, the plate texts with an embossed shadow line, key captions and the tick scales
 * round the knobs. A single transform maps design pixels to the image, so every coordinate below
 * is in design pixels. Ink colours depend on darkFinish and are chosen per label by its role.
 */
#include "PreviewLabels.h"

#include <widgets/FaceLayout.h>

#include <cmath>

namespace art
{
namespace
{
juce::Font fontFrom (const char* relativePath, float height)
{
#ifdef KELVANE_PREVIEW_FONTS
    juce::MemoryBlock data;
    // Fonts load from files under the folder named by KELVANE_PREVIEW_FONTS when that is defined;
    // if the file or typeface fails to load, or the macro is absent, a bold default font of the
    // same height is used.
    if (juce::File (KELVANE_PREVIEW_FONTS).getChildFile (relativePath).loadFileAsData (data))
        if (auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
            return juce::Font (face).withHeight (height);
#endif
    juce::ignoreUnused (relativePath);
    return juce::Font (height, juce::Font::bold);
}

struct Label
{
    float x, y;
    const char* text;
    float height;
    // role also indexes the ink array in withLabels, so it must stay within 0 to 2.
    int role; // 0 title, 1 legend, 2 heading
    bool centred;
    // Degrees, turning about (x, y).
    float rotation;
};

void print (juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float y, bool centred)
{
    const float w = font.getStringWidthFloat (text);
    // y is the text baseline; a centred label is shifted left by half its measured width before
    // both are rounded to whole pixels.
    g.drawSingleLineText (text, juce::roundToInt (centred ? x - w * 0.5f : x), juce::roundToInt (y));
}
}

juce::Image withLabels (const juce::Image& plate, const juce::Image& tube, bool darkFinish)
{
    using namespace Kp::layout;
    auto image = plate.createCopy();
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) image.getWidth() / (float) designWidth));

    // The tube as the editor shows it: 1.38 times the window's height, centred, clipped.
    {
        // Restores the clip at the end of the block, so the labels below are not confined to the
        // tube window.
        juce::Graphics::ScopedSaveState saved (g);
        const auto window = juce::Rectangle<float> ((float) Kp::layout::tube.x, (float) Kp::layout::tube.y,
                                                    (float) Kp::layout::tube.w, (float) Kp::layout::tube.h);
        g.reduceClipRegion (window.toNearestInt());
        // A window 100 design pixels high shows the tube at 138 high, its width following the tube
        // image's aspect ratio, and the clip cuts off the overflow.
        const float h = window.getHeight() * 1.38f, w = h * (float) tube.getWidth() / (float) tube.getHeight();
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (tube, juce::Rectangle<float> (w, h).withCentre (window.getCentre()));
    }

    // Roughly where the editor prints its plate texts.
    const Label labels[] = {
        { 44, 42, "KELVANE", 36, 0, false, 0 },
        { 190, 36, "TUBE COMPONENT MASTER ENGINE  -  MODEL KV-1", 9.5f, 1, false, 0 },
        { 60, 72, "METERING", 9.5f, 2, false, 0 },          { 489, 72, "TARGET", 9.5f, 2, false, 0 },
        { 60, 232, "TUBE STAGE", 9.5f, 2, false, 0 },       { 60, 382, "KEL AI", 9.5f, 2, false, 0 },
        { 151, 196, "INPUT", 8.5f, 1, true, 0 },            { 357, 196, "OUTPUT", 8.5f, 1, true, 0 },
        { 805, 176, "GLUE COMPRESSION", 8, 1, true, 0 },    { 911, 350, "12AX7  -  4X OVERSAMPLED", 7.5f, 1, true, 0 },
        { 15, 245, "QUORVEL", 9, 1, true, -90 },            { 1025, 245, "KELVANE  v1.3.1", 9, 1, true, 90 },
        { 480, 412, "READY  -  ANALYSIS OFF", 9, 1, false, 0 },
    };
    const juce::Colour ink[] = { darkFinish ? juce::Colour (0xFFEFE3C2) : juce::Colour (0xFF171614),
                                 darkFinish ? juce::Colour (0xFF9A8F74) : juce::Colour (0xFF46433D),
                                 darkFinish ? juce::Colour (0xFFE0B04C) : juce::Colour (0xFF6A2F08) };
    for (const auto& l : labels)
    {
        // Saved per label, so one label's rotation never carries into the next.
        juce::Graphics::ScopedSaveState saved (g);
        if (l.rotation != 0.0f)
            g.addTransform (juce::AffineTransform::rotation (juce::degreesToRadians (l.rotation), l.x, l.y));
        const auto font = l.role == 0 ? fontFrom ("bebas-neue/400Regular/BebasNeue_400Regular.ttf", l.height)
                                      : fontFrom ("oswald/400Regular/Oswald_400Regular.ttf", l.height).withExtraKerningFactor (0.25f);
        g.setFont (font);
        // The editor embosses its prints: a faint light line under dark ink, a dark one over light.
        g.setColour (darkFinish ? juce::Colours::black.withAlpha (0.75f) : juce::Colours::white.withAlpha (0.7f));
        // The offset line is drawn first so that the ink printed over it covers all but a thin
        // edge.
        print (g, font, l.text, l.x, l.y + (darkFinish ? -0.8f : 0.9f), l.centred);
        g.setColour (ink[l.role]);
        print (g, font, l.text, l.x, l.y, l.centred);
    }

    // Key captions in the lamp-off grey, and the scales round the knobs.
    const auto legend = fontFrom ("oswald/400Regular/Oswald_400Regular.ttf", 9.0f).withExtraKerningFactor (0.15f);
    g.setFont (legend);
    g.setColour (juce::Colour (0xFFB9B2A0));
    // Indexed by mode key number, so it must hold at least modeKeyCount names.
    const char* names[] = { "CLEAN", "WARM", "LOUD", "OPEN", "VINTAGE", "BROADCAST" };
    for (int i = 0; i < modeKeyCount; ++i)
    {
        const auto k = modeKey (i);
        // The baseline sits 3.5 design pixels below the key's centre, which puts the caption
        // roughly in the middle of the key.
        print (g, legend, names[i], (float) k.x + (float) k.w * 0.5f, (float) k.y + (float) k.h * 0.5f + 3.5f, true);
    }
    const std::pair<Box, const char*> keys[] = { { limiterToggle, "LIMITER" }, { kelToggle, "KEL ASSIST" },
                                                 { autoListenToggle, "AUTO" }, { relistenButton, "RELISTEN" },
                                                 { finishButton, "FINISH" } };
    for (auto [k, name] : keys)
        print (g, legend, name, (float) k.x + (float) k.w * 0.5f, (float) k.y + (float) k.h * 0.5f + 3.5f, true);

    g.setColour (darkFinish ? juce::Colour (0xFFB8AB8A) : juce::Colour (0xFF34322D));
    for (const auto& cap : knobCaps)
        for (int i = 0; i <= 10; ++i)
        {
            // Eleven ticks from -150 to +150 degrees in 30-degree steps, measured clockwise from
            // straight up because y grows downward. i = 5 gives 0, a tick straight above the cap,
            // and i = 0 points to the lower left.
            const float a = juce::degreesToRadians (-150.0f + 30.0f * (float) i);
            const float sx = std::sin (a), sy = -std::cos (a);
            // Each tick runs from 1.12 to 1.27 times the cap radius and is one design pixel wide.
            g.drawLine (cap.x + sx * cap.radius * 1.12f, cap.y + sy * cap.radius * 1.12f,
                        cap.x + sx * cap.radius * 1.27f, cap.y + sy * cap.radius * 1.27f, 1.0f);
        }
    return image;
}
}
