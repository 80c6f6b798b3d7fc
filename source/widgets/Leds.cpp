/*
 * Runs the LED ladder. A 33 ms timer eases `level` toward the caller's `target`, and paint lights
 * the first litCount() of `count` equal cells, each coloured by its place along the row.
 */
#include "Leds.h"

namespace Kp
{
Leds::Leds (Look& l) : Widget (l)
{
    setInterceptsMouseClicks (false, false);
    startTimer (33);
}

void Leds::timerCallback()
{
    // Rising steps take 60% of the gap and falling steps 22%. Toward 1 from 0 the level reads 0.6,
    // 0.84, 0.94; back toward 0 it reads 0.78, 0.61, 0.47.
    const float k = target > level ? 0.6f : 0.22f;
    const float b = level + (target - level) * k;
    if (std::abs (b - level) > 0.002f)
    {
        level = b;
        repaint();
    }
}

int Leds::litCountFor (float level, int count) noexcept
{
    return juce::roundToInt ((float) count * level);
}

juce::Colour Leds::colourOf (int led) const noexcept
{
    // With the default 22 LEDs, LEDs 0–12 take the first colour, 13–17 the second and 18–21 the
    // last.
    const float place = count > 1 ? (float) led / (float) (count - 1) : 0.0f;
    if (place < 0.6f)
        return juce::Colour (0xFFE8903A);
    if (place < 0.85f)
        return juce::Colour (0xFFD9C04A);
    return juce::Colour (0xFFC8483A);
}

void Leds::paint (juce::Graphics& g)
{
    if (count < 1)
        return;

    const float e = ((float) getWidth() - (float) ((count - 1) * gap)) / (float) count;
    const auto f = (float) getHeight();
    const int lit = litCount();

    for (int i = 0; i < count; ++i)
    {
        const float x = ((float) gap + e) * (float) i;
        const auto c = colourOf (i);
        juce::uint8 bodyAlpha = 33;
        if (i < lit)
        {
            g.setColour (c.withAlpha ((juce::uint8) 0x33));
            g.fillRoundedRectangle (x - 1.5f, -1.5f, e + 3.0f, f + 3.0f, 2.0f);
            g.setColour (c.withAlpha ((juce::uint8) 0x47));
            g.fillRoundedRectangle (x - 0.7f, -0.7f, e + 1.4f, f + 1.4f, 1.5f);
            bodyAlpha = 242;
        }
        g.setColour (c.withAlpha (bodyAlpha));
        g.fillRoundedRectangle (x, 0.0f, e, f, 1.0f);
    }
}
}
