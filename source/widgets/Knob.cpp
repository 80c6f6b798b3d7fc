/*
 * Implements the rotary knob. A transparent KnobSlider covers the cap, handles the mouse and is
 * bound to the parameter through a SliderParameterAttachment; the Knob draws everything itself. A
 * 33 ms timer eases `shown` and `hover` toward the parameter value and the mouse state, and
 * repaints only while they move. The scale and the name are kept in `cache`, which is cleared on
 * finish or enablement changes. The veil, ring, arc and pointer are drawn afresh on every paint.
 */
#include "Knob.h"

#include <cmath>

namespace Kp
{
namespace
{
constexpr float disabledAlpha = 0.38f;
constexpr float pi = juce::MathConstants<float>::pi;
}

bool Knob::KnobSlider::hitTest (int x, int y)
{
    // Without hitTestFn the slider takes clicks over its whole rectangle. The Knob installs one,
    // so clicks away from the cap fall through to whatever lies behind.
    return hitTestFn ? hitTestFn (x, y) : juce::Slider::hitTest (x, y);
}

void Knob::KnobSlider::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    pressed.reset();
    // An Alt-click resets and stores no press, so a drag that follows it moves nothing until the
    // next press.
    if (e.mods.isAltDown() && resetToDefault)
    {
        resetToDefault();
        return;
    }
    // The press is held back. Slider::mouseDown, which starts the host gesture, is replayed with
    // it on the first drag.
    pressed.emplace (e);
}

void Knob::KnobSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed)
        return;
    if (! dragging)
    {
        dragging = true;
        juce::Slider::mouseDown (*pressed);
    }
    juce::Slider::mouseDrag (e);
}

void Knob::KnobSlider::mouseUp (const juce::MouseEvent& e)
{
    // A click with no drag never reached Slider::mouseDown, so Slider::mouseUp is skipped as well
    // and no unstarted gesture is ended.
    if (dragging)
        juce::Slider::mouseUp (e);
    dragging = false;
    pressed.reset();
}

void Knob::KnobSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (resetToDefault)
        resetToDefault();
}

// Works on the signs, digits and points kept from the text. For example, "+3.0 dB" keeps "+3.0",
// which is within 0.05 of 3 and so gives "3", and the plus sign makes it "+3". Values of 10 or
// more drop the decimal; the rest keep one. If the text keeps nothing numeric, or keeps only a
// lone sign or point, it is treated as a word: "-inf dB" keeps only "-", so the label becomes
// "-INF".
juce::String Knob::scaleLabel (const juce::String& parameterText)
{
    const auto t = parameterText.trim();
    const auto n = t.retainCharacters ("+-.0123456789");
    if (n.isNotEmpty() && n != "." && n != "-" && n != "+")
    {
        const double x = n.getDoubleValue();
        const double nearest = std::nearbyint (x);   // ties to even
        juce::String label;
        if (std::abs (x) >= 10.0 || std::abs (x - nearest) <= 0.05)
            label = juce::String ((juce::int64) nearest);
        else
            label = juce::String (x, 1);
        if (n.startsWithChar ('+') && x > 0.0)
            label = "+" + label;
        if (t.containsIgnoreCase ("khz"))
            label << "k";
        return label;
    }
    return t.upToFirstOccurrenceOf (" ", false, false).substring (0, 4).toUpperCase();
}

Knob::Knob (Look& l, juce::RangedAudioParameter* p, juce::String knobName,
            float capRadius, float nameOffset, bool isLightCap)
    : Widget (l), parameter (p), name (std::move (knobName)),
      radius (capRadius), labelOffset (nameOffset), lightCap (isLightCap)
{
    slider = std::make_unique<KnobSlider>();
    // Caps of radius 29 or more get six labelled positions (0, 0.2 … 1); smaller caps get three
    // (0, 0.5, 1). Each label is the parameter's text at that normalised position.
    const int positions = radius >= 29.0f ? 6 : 3;
    for (int i = 0; i < positions; ++i)
    {
        const float position = (float) i / (float) (positions - 1);
        ticks.push_back (position);
        tickLabels.push_back (scaleLabel (parameter->getText (position, 0)));
    }

    slider->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider->setLookAndFeel (&hiddenLook.getObject());
    slider->hitTestFn = [this] (int x, int y) {
        return juce::Point<float> ((float) x, (float) y).getDistanceFrom ({ centreX, centreY }) <= 1.18f * radius;
    };
    addAndMakeVisible (*slider);

    attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, *slider, nullptr);

    slider->setMouseDragSensitivity (190);
    const auto& range = parameter->getNormalisableRange();
    // The default is read in normalised form, clamped to 0–1, converted to a real value and
    // snapped to a legal step. A reset therefore lands exactly on a value the parameter can hold.
    defaultValue = range.snapToLegalValue (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
    slider->setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    slider->resetToDefault = [this] { resetToDefault(); };

    startTimer (frameMs);
}

Knob::~Knob()
{
    // The timer stops first so no callback runs during teardown. The attachment goes before the
    // slider it is bound to, and the slider drops its look-and-feel while the shared HiddenLook is
    // still held.
    stopTimer();
    attachment.reset();
    slider->setLookAndFeel (nullptr);
}

void Knob::resetToDefault()
{
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (defaultValue));
    parameter->endChangeGesture();
}

void Knob::setCentre (float x, float y)
{
    // c is half the width of the square that fits the scale labels: the tick ends at 1.27 radii,
    // plus 18 px. A title above the cap (negative labelOffset) raises the top edge. For example,
    // radius 30 and labelOffset -70 give c = 56.1, top = y - 82, width 113 and height ceil(138.1)
    // = 139.
    const float c = 1.27f * radius + 18.0f;
    const float top = std::min (y + labelOffset - 12.0f, y - c);
    const int left = (int) std::floor (x - c), topEdge = (int) std::floor (top);
    setBounds (left, topEdge, (int) std::ceil (2.0f * c), (int) std::ceil (c + y - top));
    centreX = x - (float) left;
    centreY = y - (float) topEdge;
}

void Knob::resized()
{
    slider->setBounds (getLocalBounds());
}

void Knob::changeListenerCallback (juce::ChangeBroadcaster*)
{
    cache = {};
    repaint();
}

void Knob::enablementChanged()
{
    cache = {};
    repaint();
}

void Knob::parentHierarchyChanged()
{
    slider->setPopupDisplayEnabled (true, true, getTopLevelComponent(), 2000);
}

void Knob::timerCallback()
{
    const float v = parameter->getValue();
    // The first tick jumps straight to the parameter value, so a freshly opened editor does not
    // sweep the pointer up from zero.
    if (! started)
    {
        shown = v;
        started = true;
    }

    // Each frame covers 35% of the remaining distance; from 0 toward 1 the pointer shows 0.35,
    // 0.58, 0.73 and so on. It snaps onto the value once within 0.0008.
    float s = shown + 0.35f * (v - shown);
    if (std::abs (v - s) < 0.0008f)
        s = v;

    // The hover target is 1 while pressed, 0.55 while the mouse is merely over the knob, and 0
    // otherwise. It is approached by 18% of the gap each frame.
    const float h = slider->isMouseButtonDown() ? 1.0f : slider->isMouseOver() ? 0.55f : 0.0f;
    const float hv = hover + 0.18f * (h - hover);

    if (std::abs (s - shown) > 0.00001f || std::abs (hv - hover) > 0.004f)
    {
        shown = s;
        hover = hv;
        repaint();
    }
}

juce::Point<float> Knob::pointAt (float value, float distance) const noexcept
{
    // Value 0 maps to -135° and value 1 to +135°, measured clockwise from straight up. That is a
    // 270° sweep with its gap at the bottom, and 0.5 points straight up.
    const float theta = (270.0f * value - 135.0f) * pi / 180.0f;
    return { centreX + distance * std::sin (theta), centreY - distance * std::cos (theta) };
}

void Knob::drawStaticLayer (juce::Graphics& g)
{
    const float a = isEnabled() ? 1.0f : disabledAlpha;
    const auto& finish = look->finish();
    const auto dial = finish.dial.withMultipliedAlpha (a);

    if (radius >= 26.0f)
    {
        g.setColour (dial.withMultipliedAlpha (0.55f));
        for (int i = 0; i <= 20; ++i)
            g.drawLine ({ pointAt ((float) i / 20.0f, 1.12f * radius), pointAt ((float) i / 20.0f, 1.19f * radius) }, 0.6f);
    }

    for (size_t i = 0; i < ticks.size(); ++i)
    {
        const float p = ticks[i];
        g.setColour (dial);
        g.drawLine ({ pointAt (p, 1.12f * radius), pointAt (p, 1.27f * radius) }, 1.0f);
        if (tickLabels[i].isEmpty())
            continue;

        const float distance = 1.27f * radius + (std::abs (p - 0.5f) >= 0.45f ? 6.0f : 7.0f);
        const auto at = pointAt (p, distance);
        PlateText label;
        label.x = at.x;
        label.y = at.y + 2.6f;
        label.text = tickLabels[i];
        label.fontKind = plate;
        label.height = radius > 25.0f ? 6.8f : 6.0f;
        label.colourRole = 3;
        label.justification = 1;
        label.tracking = 0.3f;
        drawPlateText (g, finish, label, a);
    }

    PlateText title;
    title.x = centreX;
    title.y = centreY + labelOffset;
    title.text = name;
    title.fontKind = plate;
    title.height = radius > 25.0f ? 10.5f : 9.0f;
    title.colourRole = 0;
    title.justification = 1;
    title.tracking = 2.2f;
    title.doubleStrike = true;
    drawPlateText (g, finish, title, a);
}

void Knob::paint (juce::Graphics& g)
{
    drawCachedLayer (g, getLocalBounds(), false, cache, cacheScale,
                     [this] (juce::Graphics& layer) { drawStaticLayer (layer); });

    const float d = isEnabled() ? 1.0f : disabledAlpha;
    const float r = radius;
    const auto& finish = look->finish();

    if (! isEnabled())
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x6B));
        g.fillEllipse (centreX - 1.03f * r, centreY - 1.03f * r, 2.06f * r, 2.06f * r);
    }

    if (hover > 0.01f)
    {
        g.setColour (finish.accent.withAlpha (0.2f * hover * d));
        g.drawEllipse (centreX - 1.02f * r, centreY - 1.02f * r, 2.04f * r, 2.04f * r, 2.6f);
    }

    if (shown > 0.01f)
    {
        juce::Path arc;
        // The arc runs from the start of the sweep to the shown value in 40 straight segments. It
        // is stroked once as a wide, faint glow that widens with hover, then as a 1.6 px line.
        arc.startNewSubPath (pointAt (0.0f, 1.045f * r));
        for (int i = 1; i <= 40; ++i)
            arc.lineTo (pointAt ((float) i * shown / 40.0f, 1.045f * r));

        g.setColour (finish.accent.withAlpha ((0.18f * hover + 0.16f) * d));
        g.strokePath (arc, juce::PathStrokeType (4.6f + 2.0f * hover, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (finish.accent.withAlpha (0.9f * d));
        g.strokePath (arc, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The pointer runs from 0.22 to 0.68 radii, with its shadow offset down and to the right. At
    // radius 30 the pointer is 2.25 px wide and its shadow 3.35 px.
    const auto inner = pointAt (shown, 0.22f * r), tip = pointAt (shown, 0.68f * r);
    const juce::Point<float> offset (0.9f, 1.4f);
    g.setColour (juce::Colours::black.withAlpha (0.45f * d));
    g.drawLine ({ inner + offset, tip + offset }, std::max (0.085f * r, 2.4f) + 0.8f);

    const float w = std::max (0.075f * r, 2.0f);
    g.setColour ((lightCap ? finish.pointerDark : finish.pointerLight).withMultipliedAlpha (d));
    g.drawLine ({ inner, tip }, w);
    g.fillEllipse (tip.x - w * 0.5f, tip.y - w * 0.5f, w, w);
}
}
