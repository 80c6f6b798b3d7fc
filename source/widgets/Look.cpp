/*
 * Builds the two faceplate finishes from embedded JPEG data and fixed colours. It also maps the
 * colour roles of printed text onto a finish, and lets a Look swap its finish and tell its
 * listeners.
 */
#include "Look.h"

#include <BinaryData.h>

namespace Kp
{
juce::Colour Finish::colourForRole (int role) const noexcept
{
    // Role 0, and any role outside 1–4, falls back to ink.
    switch (role)
    {
        case 1: return legend;
        case 2: return heading;
        case 3: return dial;
        case 4: return accent;
        default: return ink;
    }
}

Finish makeFinish (bool walnut)
{
    Finish f;
    if (walnut)
    {
        f.plate = juce::ImageCache::getFromMemory (BinaryData::kv_walnut_jpg, BinaryData::kv_walnut_jpgSize);
        f.dark = false;
        f.ink = juce::Colour (0xFF171614);
        f.legend = juce::Colour (0xFF46433D);
        f.heading = juce::Colour (0xFF6A2F08);
        f.dial = juce::Colour (0xFF34322D);
        f.accent = juce::Colour (0xFFF6A43A);
    }
    else
    {
        f.plate = juce::ImageCache::getFromMemory (BinaryData::kv_gold_jpg, BinaryData::kv_gold_jpgSize);
        f.dark = true;
        f.ink = juce::Colour (0xFFEFE3C2);
        f.legend = juce::Colour (0xFF9A8F74);
        f.heading = juce::Colour (0xFFE0B04C);
        f.dial = juce::Colour (0xFFB8AB8A);
        f.accent = juce::Colour (0xFFF3B640);
    }
    f.pointerDark = juce::Colour (0xFF14120F);
    f.pointerLight = juce::Colour (0xFFF4ECD8);
    return f;
}

void Look::setFinish (Finish f)
{
    // The new finish is stored before the change message goes out, so any listener that reads
    // finish() sees the new one.
    current = std::move (f);
    sendChangeMessage();
}
}
