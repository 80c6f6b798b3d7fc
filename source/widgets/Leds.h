#pragma once

#include "Widget.h"

namespace Kp
{
// The gain-reduction ladder: a row of LEDs lit from the left, amber, then yellow, then red,
// rising quickly and falling slowly toward the fraction it is given.
class Leds : public Widget,
             public juce::Timer
{
public:
    explicit Leds (Look& look);

    // Eases `level` toward `target` one 33 ms step; the ladder's own timer calls it.
    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    float getLevel() const noexcept { return level; }
    int litCount() const noexcept { return litCountFor (level, count); }
    // How many of `count` LEDs a displayed level lights: the nearest whole number, ties to even.
    static int litCountFor (float level, int count) noexcept;
    juce::Colour colourOf (int led) const noexcept;

    int count = 22;
    int gap = 3;
    float fullScale = 48.0f;   // dB of gain reduction that lights every LED; read by the caller
    float target = 0.0f;       // fraction of the ladder to light, 0 to 1; written by the caller

private:
    float level = 0.0f;
};
}
