#pragma once

#include "HiddenLook.h"
#include "PlateDrawing.h"
#include "Widget.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Kp
{
// A rotary control over a cap printed in the plate. It draws the scale, the name, a value arc,
// a pointer, a hover ring and a veil when disabled. An invisible slider takes the mouse on
// the cap and talks to the parameter; the pointer follows the parameter itself, eased every
// 33 ms, so host automation moves it just as a drag does.
class Knob : public Widget,
             private juce::Timer
{
public:
    // The invisible slider: answers to clicks only where hitTestFn says. A press starts a
    // host gesture only once the mouse actually drags, and a double-click or Alt-click resets
    // through resetToDefault, so each drag or reset reaches the host as exactly one gesture
    // (a plain slider would also report empty and nested gestures for the clicks).
    class KnobSlider : public juce::Slider
    {
    public:
        bool hitTest (int x, int y) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

        std::function<bool (int x, int y)> hitTestFn;
        std::function<void()> resetToDefault;

    private:
        std::optional<juce::MouseEvent> pressed;
        bool dragging = false;
    };

    Knob (Look& look, juce::RangedAudioParameter* parameter, juce::String name,
          float radius, float labelOffset, bool lightCap);
    ~Knob() override;

    // Places the knob in its parent by the cap centre.
    void setCentre (float x, float y);

    void resized() override;
    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void enablementChanged() override;
    void parentHierarchyChanged() override;

    KnobSlider& getSlider() noexcept { return *slider; }
    const std::vector<juce::String>& getTickLabels() const noexcept { return tickLabels; }
    juce::Point<float> getCentre() const noexcept { return { centreX, centreY }; }
    float getShownValue() const noexcept { return shown; }
    const juce::Image& getCachedLayer() const noexcept { return cache; }

    // The scale label for one parameter text: numbers shortened ("12.6 dB" gives "13",
    // "1.2 kHz" gives "1.2k"), words cut to four capitals ("Off" gives "OFF").
    static juce::String scaleLabel (const juce::String& parameterText);

    static constexpr int frameMs = 33;

private:
    void timerCallback() override;
    void drawStaticLayer (juce::Graphics& g);
    juce::Point<float> pointAt (float value, float distance) const noexcept;
    void resetToDefault();

    juce::SharedResourcePointer<HiddenLook> hiddenLook;   // outlives the slider that uses it
    juce::Image cache;
    float cacheScale = 0.0f;
    std::unique_ptr<KnobSlider> slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    juce::RangedAudioParameter* parameter;
    juce::String name;
    std::vector<float> ticks;
    std::vector<juce::String> tickLabels;
    float radius, labelOffset;
    bool lightCap;
    float shown = 0.0f, hover = 0.0f;
    bool started = false;
    float defaultValue = 0.0f;
    float centreX = 0.0f, centreY = 0.0f;
};
}
