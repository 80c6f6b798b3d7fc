#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Kp
{
// The look of a knob's invisible slider: draws no slider at all, only JUCE's value bubble,
// styled for the faceplate. One instance is shared by every knob through
// juce::SharedResourcePointer, so it goes away with the last knob instead of outliving
// JUCE's GUI machinery when a host unloads the plug-in.
class HiddenLook : public juce::LookAndFeel_V4
{
public:
    HiddenLook();

    void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
    juce::Font getSliderPopupFont (juce::Slider&) override;
    void drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                     const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;
};
}
