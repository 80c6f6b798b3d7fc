/*
 * Draws and drives the faceplate's keys. Every key type paints through drawKey, either as a
 * glowing lamp with a dark legend or as a plain legend. Key turns mouse events into one clicked()
 * call. Toggle and ChoiceRow take their state only from a parameter attachment and write back as
 * one complete gesture, while LatchKey and Button pass clicks to their owner's callbacks.
 */
#include "Keys.h"
#include "PlateDrawing.h"

namespace Kp
{
namespace
{
// Alpha multiplier for the legend, and for a lit LatchKey's lamp, while a key is disabled.
constexpr float disabledAlpha = 0.4f;

// The lamp face is the key inset by 1 px on every side, optionally cut to its top heightFraction.
// Sizes clamp at zero, so a key under 2 px gives an empty rectangle rather than a negative one.
juce::Rectangle<float> lampArea (juce::Rectangle<float> r, float heightFraction = 1.0f)
{
    return { r.getX() + 1.0f, r.getY() + 1.0f, std::max (0.0f, r.getWidth() - 2.0f),
             std::max (0.0f, (r.getHeight() - 2.0f) * heightFraction) };
}
}

void drawKey (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool lit,
              juce::Colour lampColour, juce::Colour idleColour, bool hover, bool pressed)
{
    const auto font = makeFont (plate, r.getHeight() > 22.0f ? 10.5f : 9.5f, 1.6f);
    const float legendX = r.getX() + r.getWidth() * 0.5f;
    // The legend sits 3.4 px below the middle and drops 0.8 px while pressed, so the key looks
    // pushed in.
    const float baseline = r.getY() + r.getHeight() * 0.5f + 3.4f + (pressed ? 0.8f : 0.0f);

    if (lit)
    {
        // Three halos are drawn from widest (4.2 px beyond the key, n = 3) to narrowest (1.4 px, n
        // = 1), each at alpha 0x1A. Where they overlap, the glow is densest next to the key.
        for (int n = 3; n >= 1; --n)
        {
            const float grow = 1.4f * (float) n;
            const juce::Rectangle<float> glow (r.getX() - grow, r.getY() - grow,
                                               std::max (0.0f, r.getWidth() + 2.0f * grow),
                                               std::max (0.0f, r.getHeight() + 2.0f * grow));
            g.setColour (lampColour.withAlpha ((juce::uint8) 0x1A));
            g.fillRoundedRectangle (glow, (float) n + 4.0f);
        }

        g.setColour (lampColour.withAlpha ((juce::uint8) juce::roundToInt ((pressed ? 0.8f : 0.92f) * 255.0f)));
        g.fillRoundedRectangle (lampArea (r), 2.5f);

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x4C), 0.0f, r.getY(),
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (lampArea (r, 0.55f), 2.5f);

        g.setColour (juce::Colour (0xFF1B1208));
    }
    else
    {
        if (hover)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0F));
            g.fillRoundedRectangle (lampArea (r), 2.5f);
        }
        g.setColour (idleColour);
    }

    drawLabel (g, text, font, legendX, baseline, 1, true);
}

// ---------------------------------------------------------------------------------------------

// JUCE delivers mouse events to disabled components too: a greyed key ignores them all.
void Key::mouseEnter (const juce::MouseEvent&) { hover = isEnabled(); repaint(); }
void Key::mouseExit (const juce::MouseEvent&) { hover = false; repaint(); }
void Key::mouseDown (const juce::MouseEvent&) { pressed = isEnabled(); repaint(); }

void Key::mouseUp (const juce::MouseEvent& e)
{
    // The key is drawn released before clicked() runs. Nothing touches the key after clicked()
    // returns, so the callback may hide or remove it.
    const bool wasPressed = pressed;
    pressed = false;
    repaint();
    // It acts only when the press began on an enabled key, the key is still enabled, and the
    // release lands inside it. Dragging off before letting go cancels the click.
    if (wasPressed && isEnabled() && getLocalBounds().contains (e.getPosition()))
        clicked();
}

void Key::enablementChanged()
{
    // Disabling drops any hover and any half-finished press, so the key neither stays highlighted
    // nor acts on the next release.
    if (! isEnabled())
        hover = pressed = false;
    repaint();
}

// ---------------------------------------------------------------------------------------------

Toggle::Toggle (Look& l, juce::RangedAudioParameter* p, juce::String onLegend,
                juce::String offLegend, juce::Colour lamp)
    : Key (l), parameter (p), onText (std::move (onLegend)), offText (std::move (offLegend)), lampColour (lamp)
{
    // The attachment is the only writer of `on`. sendInitialUpdate runs this callback once right
    // away, so the key starts in the parameter's current state.
    attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) {
        on = value > 0.5f;
        repaint();
    }, nullptr);
    attachment->sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Toggle::paint (juce::Graphics& g)
{
    const float a = isEnabled() ? 1.0f : disabledAlpha;
    drawKey (g, getLocalBounds().toFloat(), on ? onText : offText, on, lampColour,
             idleColour.withMultipliedAlpha (a), hover, pressed);
}

void Toggle::clicked()
{
    // Asks for the opposite of what is shown, as one begin/set/end gesture. The legend and lamp
    // change only when the attachment reports the new value back.
    attachment->setValueAsCompleteGesture (on ? 0.0f : 1.0f);
}

// ---------------------------------------------------------------------------------------------

LatchKey::LatchKey (Look& l, juce::String legend, juce::Colour lamp)
    : Key (l), text (std::move (legend)), lampColour (lamp)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void LatchKey::setLit (bool shouldBeLit)
{
    if (lit != shouldBeLit)
    {
        lit = shouldBeLit;
        repaint();
    }
}

void LatchKey::paint (juce::Graphics& g)
{
    // A lit key that cannot act (disabled) shows its lamp dimmed: the switch is set but not in force.
    const float a = isEnabled() ? 1.0f : disabledAlpha;
    drawKey (g, getLocalBounds().toFloat(), text, lit, lampColour.withMultipliedAlpha (lit ? a : 1.0f),
             idleColour.withMultipliedAlpha (a), hover, pressed);
}

void LatchKey::clicked()
{
    if (onToggle)
        onToggle();
}

// ---------------------------------------------------------------------------------------------

ChoiceRow::ChoiceRow (Look& l, juce::RangedAudioParameter* p, juce::StringArray keyLabels, juce::Colour lamp)
    : Widget (l), parameter (p), labels (std::move (keyLabels)), lampColour (lamp)
{
    attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) {
        // The attachment reports the unnormalised value, which for a choice parameter is the index
        // of the chosen key. It is rounded in case the value falls between steps.
        selected = juce::roundToInt (value);
        repaint();
    }, nullptr);
    attachment->sendInitialUpdate();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ChoiceRow::setSegments (std::vector<juce::Rectangle<int>> r)
{
    segments = std::move (r);
    repaint();
}

void ChoiceRow::paint (juce::Graphics& g)
{
    // Draws only as many keys as there are both segments and labels, so nothing is drawn before
    // setSegments has been called.
    const auto keys = std::min ((int) segments.size(), labels.size());
    for (int i = 0; i < keys; ++i)
        drawKey (g, segments[(size_t) i].toFloat(), labels[i], i == selected, lampColour,
                 juce::Colour (idleLegendColour), false, false);
}

void ChoiceRow::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    // The first segment under the release sets the parameter to that segment's index in one
    // gesture. A release between segments does nothing.
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i].contains (e.getPosition()))
        {
            attachment->setValueAsCompleteGesture ((float) i);
            return;
        }
}

// ---------------------------------------------------------------------------------------------

Button::Button (Look& l) : Key (l) {}

void Button::setText (juce::String t)
{
    text = std::move (t);
    repaint();
}

void Button::paint (juce::Graphics& g)
{
    const float a = isEnabled() ? 1.0f : disabledAlpha;
    const auto r = getLocalBounds().toFloat();
    drawKey (g, r, crossLegend ? juce::String() : text, false, lampColour, idleColour.withMultipliedAlpha (a), hover, pressed);
    if (crossLegend)
    {
        // The cross is two 1.5 px diagonals, 7.2 px across, centred on the key. Like a text
        // legend, it drops 0.8 px while pressed.
        const float arm = 3.6f, x = r.getCentreX(), y = r.getCentreY() + (pressed ? 0.8f : 0.0f);
        g.setColour (idleColour.withMultipliedAlpha (a));
        g.drawLine (x - arm, y - arm, x + arm, y + arm, 1.5f);
        g.drawLine (x - arm, y + arm, x + arm, y - arm, 1.5f);
    }
}

void Button::clicked()
{
    if (onClick)
        onClick();
}
}
