#include "ReferenceWindow.h"
#include "Fonts.h"
#include "PlateDrawing.h"

namespace Kp
{
namespace
{
const juce::Colour amber { 0xFFFFB44C };   // the loudness readout's

// The text, cut to the width with an ellipsis at the end.
juce::String fitted (const juce::String& text, const juce::Font& font, float width)
{
    if (fontcompat::stringWidth (font, text) <= width)
        return text;
    const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    auto cut = text;
    while (cut.isNotEmpty() && fontcompat::stringWidth (font, cut + ellipsis) > width)
        cut = cut.dropLastCharacters (1);
    return cut.trimEnd() + ellipsis;
}
}

ReferenceWindow::ReferenceWindow (Look& l) : Widget (l)
{
    setInterceptsMouseClicks (false, false);
}

void ReferenceWindow::show (const juce::String& newUpper, const juce::String& newLower, bool newDim)
{
    if (newUpper == upper && newLower == lower && newDim == dim)
        return;
    upper = newUpper;
    lower = newLower;
    dim = newDim;
    repaint();
}

void ReferenceWindow::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight(), inset = 6.0f;
    const auto upperFont = monoFont (11.0f, true);
    const auto lowerFont = monoFont (9.5f, false);
    const auto colour = dim ? amber.withAlpha (0.45f) : amber;

    g.setColour (colour.withAlpha (dim ? 0.08f : 0.16f));
    drawLabel (g, fitted (upper, upperFont, w - 2.0f * inset), upperFont, inset + 0.6f, h * 0.43f, 0, false);
    g.setColour (colour);
    drawLabel (g, fitted (upper, upperFont, w - 2.0f * inset), upperFont, inset, h * 0.43f, 0, false);
    g.setColour (colour.withMultipliedAlpha (0.8f));
    drawLabel (g, fitted (lower, lowerFont, w - 2.0f * inset), lowerFont, inset, h * 0.82f, 0, false);
}
}
