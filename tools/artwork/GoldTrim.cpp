#include "Materials.h"
#include "Noise.h"
#include "Parts.h"

#include <cmath>

namespace art
{
namespace
{
constexpr float borderWidth = 6.0f; // design pixels of the gold frame round the plate
constexpr float railX = 30.0f;      // gold strips setting off the side rails
constexpr float railWidth = 3.0f;

// Height of a rounded bead of this width, t from 0 to 1 across it.
float bead (float t, float width)
{
    if (t <= 0.0f || t >= 1.0f)
        return 0.0f;
    return 0.6f * width * std::sqrt (std::sin (juce::MathConstants<float>::pi * t));
}

// Polished gold with a fine polish along its length.
Rgb goldAt (float along, float across, std::uint32_t seed)
{
    const float polish = 0.05f * valueNoise (along * 0.02f, across * 1.3f, seed)
                       + 0.04f * hashSigned ((int) (along * 0.05f), (int) across, seed + 1);
    return goldColour() * (1.0f + polish);
}
}

void drawGoldTrim (Canvas& canvas)
{
    const float W = (float) canvas.getWidth(), H = (float) canvas.getHeight();
    const float band = borderWidth * artScale;
    const float rail = railWidth * artScale;
    const float rails[] = { railX * artScale, W - railX * artScale };

    // The trim stands off the black plate and shades it inward.
    juce::Path trim;
    trim.addRectangle (-50.0f, -50.0f, W + 100.0f, H + 100.0f);
    trim.addRectangle (band, band, W - 2.0f * band, H - 2.0f * band);
    trim.setUsingNonZeroWinding (false);
    for (float x : rails)
        trim.addRectangle (x - rail * 0.5f, 0.0f, rail, H);
    castShadow (canvas, trim, 5.0f, 5.0f, 0.6f);

    // The frame: mitred at the corners because the nearest edge decides the profile.
    auto frameDepth = [=] (float x, float y) { return std::min (std::min (x, W - x), std::min (y, H - y)); };
    auto frameHeight = [=] (float x, float y) { return bead (frameDepth (x, y) / band, band); };
    auto frameSurface = [=] (float x, float y)
    {
        const float d = frameDepth (x, y);
        Surface s;
        s.cover = std::clamp (band - d + 0.5f, 0.0f, 1.0f);
        const bool horizontal = std::min (y, H - y) < std::min (x, W - x);
        s.albedo = horizontal ? goldAt (x, y, 11) : goldAt (y, x, 12);
        s.finish = goldFinish();
        return s;
    };
    const int b = (int) std::ceil (band) + 1;
    const int w = canvas.getWidth(), h = canvas.getHeight();
    for (auto strip : { juce::Rectangle<int> (0, 0, w, b), juce::Rectangle<int> (0, h - b, w, b),
                        juce::Rectangle<int> (0, b, b, h - 2 * b), juce::Rectangle<int> (w - b, b, b, h - 2 * b) })
        renderRelief (canvas, strip, frameHeight, frameSurface);

    // The side rails' gold strips run between the top and bottom of the frame.
    for (float centre : rails)
    {
        const float left = centre - rail * 0.5f;
        auto height = [=] (float x, float) { return bead ((x - left) / rail, rail); };
        auto surface = [=] (float x, float y)
        {
            Surface s;
            s.cover = std::clamp (std::min (x - left, left + rail - x) + 0.5f, 0.0f, 1.0f);
            s.albedo = goldAt (y, x, 13);
            s.finish = goldFinish();
            return s;
        };
        renderRelief (canvas, juce::Rectangle<int> ((int) left - 1, b - 2, (int) rail + 3, h - 2 * b + 4), height, surface);
    }
}
}
