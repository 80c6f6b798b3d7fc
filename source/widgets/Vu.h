#pragma once

#include "Widget.h"

namespace Kp
{
// A needle VU meter: a cream-lit scale from 20 to +3 with a red zone, and a needle that
// swings about a pivot below the window as a damped mass on a spring, so it settles like a
// mechanical movement. The plate's cream window shows through its translucent back-light.
class Vu : public Widget,
           public juce::Timer
{
public:
    explicit Vu (Look& look);
    ~Vu() override;

    // Sets where the needle heads, from a VU reading in dB, by the meter's scale law.
    void setLevelDb (float db);

    // Advances the needle one 1/45 s step; the meter's own 22 ms timer calls it.
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    float getTarget() const noexcept { return target; }
    float getPosition() const noexcept { return position; }

    // The scale position (0 to 1) of a reading in dB.
    static float positionForDb (float db) noexcept;

    static constexpr int periodMs = 22;

private:
    struct Geometry
    {
        juce::Rectangle<float> inner;
        float radius, cx, cy;
        juce::Point<float> at (float position, float r) const noexcept;
    };
    Geometry geometry() const noexcept;
    void drawFace (juce::Graphics& g);

    float target = 0.0f, position = 0.0f, velocity = 0.0f;
    juce::Image cache;
    float cacheScale = 0.0f;
};
}
