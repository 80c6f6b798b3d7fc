#pragma once

#include "Widget.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Kp
{
constexpr juce::uint32 idleLegendColour = 0xFFB9B2A0;

// A key in a plate recess: an unlit legend, or a glowing lamp with a dark legend.
void drawKey (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool lit,
              juce::Colour lampColour, juce::Colour idleColour, bool hover, bool pressed);

// What every single key shares: hover and press show only while it is enabled, and it acts
// (clicked) when a press that began on it is released over it.
class Key : public Widget
{
public:
    using Widget::Widget;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;

protected:
    virtual void clicked() = 0;

    bool hover = false, pressed = false;
};

// A latching key bound to a switch parameter. It never changes its own state: the new state
// comes back through the attachment, so a host that refuses or alters a change is shown as is.
class Toggle : public Key
{
public:
    Toggle (Look& look, juce::RangedAudioParameter* parameter, juce::String onText,
            juce::String offText, juce::Colour lampColour);

    bool isOn() const noexcept { return on; }

    void paint (juce::Graphics& g) override;

    juce::Colour idleColour { idleLegendColour };

private:
    juce::RangedAudioParameter* parameter;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    void clicked() override;

    juce::String onText, offText;
    juce::Colour lampColour;
    bool on = false;
};

// A latching key for a switch that is not a parameter: it holds what its owner last set, and a
// click asks its owner for the other state through onToggle.
class LatchKey : public Key
{
public:
    LatchKey (Look& look, juce::String text, juce::Colour lampColour);

    void setLit (bool shouldBeLit);
    bool isLit() const noexcept { return lit; }

    void paint (juce::Graphics& g) override;

    std::function<void()> onToggle;
    juce::Colour idleColour { idleLegendColour };

private:
    void clicked() override;

    juce::String text;
    juce::Colour lampColour;
    bool lit = false;
};

// A row of keys of which exactly one is lit, bound to a choice parameter.
class ChoiceRow : public Widget
{
public:
    ChoiceRow (Look& look, juce::RangedAudioParameter* parameter, juce::StringArray labels, juce::Colour lampColour);

    void setSegments (std::vector<juce::Rectangle<int>> r);
    int getSelected() const noexcept { return selected; }

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    juce::RangedAudioParameter* parameter;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::StringArray labels;
    juce::Colour lampColour;
    std::vector<juce::Rectangle<int>> segments;
    int selected = 0;
};

// A momentary key that runs a callback when released over it. Never lit.
class Button : public Key
{
public:
    explicit Button (Look& look);

    void setText (juce::String t);
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

    std::function<void()> onClick;
    juce::Colour idleColour { idleLegendColour };
    juce::Colour lampColour { 0xFFF6A43A };
    // A clear mark: the legend is a cross of two strokes (the plate's typeface has no sign for it).
    bool crossLegend = false;

private:
    void clicked() override;

    juce::String text;
};
}
