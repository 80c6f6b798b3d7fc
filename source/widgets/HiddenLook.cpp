/*
 * Styles the value pop-up of the knobs' hidden sliders. The constructor sets the tooltip colours
 * that the pop-up text uses, getSliderPopupFont picks its font, and drawBubble paints a filled
 * rounded box with a thin outline.
 */
#include "HiddenLook.h"
#include "Fonts.h"

namespace Kp
{
HiddenLook::HiddenLook()
{
    // JUCE's value pop-up draws its text in the slider's tooltip colours.
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xFF111010));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xFFF6A43A));
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0x99F6A43A));
}

juce::Font HiddenLook::getSliderPopupFont (juce::Slider&)
{
    return monoFont (12.0f, true);
}

void HiddenLook::drawBubble (juce::Graphics& g, juce::BubbleComponent&,
                             const juce::Point<float>&, const juce::Rectangle<float>& body)
{
    g.setColour (juce::Colour (0xF2111010));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (juce::Colour (0xB2F6A43A));
    // Inset by half a pixel so the 1 px outline falls inside the filled body; sizes clamp at zero
    // so a tiny bubble never gets a negative rectangle.
    g.drawRoundedRectangle (body.getX() + 0.5f, body.getY() + 0.5f,
                            juce::jmax (0.0f, body.getWidth() - 1.0f), juce::jmax (0.0f, body.getHeight() - 1.0f),
                            4.0f, 1.0f);
}
}
