#pragma once

#include "Widget.h"

namespace Kp
{
// A window onto a lit tube: the picture, darkened when the glow is low, warmed by an orange
// radial glow as it rises, under a glass highlight. The glow eases toward `target`.
class TubeWindow : public Widget,
                   public juce::Timer
{
public:
    TubeWindow (Look& look, juce::Image image);

    // Eases the glow one 33 ms step; the window's own timer calls it.
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    float getGlow() const noexcept { return glow; }

    // Where the picture is drawn: always larger than the window, centred across, 54 % of the
    // overflow above.
    static juce::Rectangle<float> pictureArea (float w, float h, int imageWidth, int imageHeight) noexcept;

    float target = 0.5f;   // written by the caller

private:
    juce::Image image;
    float glow = 0.5f;
    // The picture scaled to the window at the display's pixel scale, so each frame blits it
    // instead of resampling 480 x 600 pixels.
    juce::Image scaled;
    float scaledScale = 0.0f;
};
}
