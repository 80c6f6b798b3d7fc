#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Synthesised mouse events delivered straight to a component's handlers, so widgets can be
// clicked and dragged with no display.
namespace Mouse
{
    inline juce::MouseEvent event (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt,
                                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                   int clicks = 1, bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, downAt, now, clicks, dragged);
    }

    inline void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys extra = {})
    {
        const auto mods = extra.withFlags (juce::ModifierKeys::leftButtonModifier);
        c.mouseDown (event (c, at, at, mods));
        c.mouseUp (event (c, at, at, extra));
    }

    // Press at `from`, release at `to` (no drag events in between).
    inline void pressAndRelease (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
    {
        c.mouseDown (event (c, from, from));
        c.mouseUp (event (c, to, from, {}, 1, from != to));
    }

    inline void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 10)
    {
        c.mouseDown (event (c, from, from));
        for (int i = 1; i <= steps; ++i)
            c.mouseDrag (event (c, from + (to - from) * ((float) i / (float) steps), from,
                                juce::ModifierKeys::leftButtonModifier, 1, true));
        c.mouseUp (event (c, to, from, {}, 1, true));
    }

    inline void doubleClick (juce::Component& c, juce::Point<float> at)
    {
        c.mouseDown (event (c, at, at));
        c.mouseUp (event (c, at, at, {}));
        c.mouseDown (event (c, at, at, juce::ModifierKeys::leftButtonModifier, 2));
        c.mouseDoubleClick (event (c, at, at, juce::ModifierKeys::leftButtonModifier, 2));
        c.mouseUp (event (c, at, at, {}, 2));
    }
}

// Counts the repaints a component asks for, with no display: JUCE hands every repaint of a
// component with a cached image to that image.
struct RepaintCounter : juce::CachedComponentImage
{
    // The component owns the counter; installing one discards the repaint the swap itself asks for.
    static RepaintCounter& install (juce::Component& c)
    {
        auto* counter = new RepaintCounter();
        c.setCachedComponentImage (counter);
        counter->repaints = 0;
        return *counter;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++repaints; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return true; }
    void releaseResources() override {}

    int repaints = 0;
};

// Records a parameter's gestures and value changes as the host would see them.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    explicit GestureLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { events.add ("set"); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

    // "begin set ... set end" with at least one set, exactly once.
    bool isOneCompleteGesture() const
    {
        if (events.size() < 3 || events[0] != "begin" || events[events.size() - 1] != "end")
            return false;
        for (int i = 1; i < events.size() - 1; ++i)
            if (events[i] != "set")
                return false;
        return true;
    }

    juce::AudioProcessorParameter& parameter;
    juce::StringArray events;
};
