#include "Materials.h"
#include "Noise.h"
#include "Parts.h"

#include <cmath>

namespace art
{
namespace
{
constexpr float cheekWidth = 30.0f;  // design pixels, centred on the side texts
constexpr float badgeWidth = 18.0f;
constexpr float badgeLength = 150.0f;

void drawCheek (Canvas& canvas, float left, float right, std::uint32_t seed)
{
    const float H = (float) canvas.getHeight();
    const auto area = juce::Rectangle<float> (left, 0.0f, right - left, H).getSmallestIntegerContainer();
    canvas.forEach (area, [&] (int x, int y, Rgb& p) { p = walnutAt ((float) x + 0.5f, (float) y + 0.5f, seed); });

    // The cheek stands proud of the panel with rounded long edges.
    const float edge = 4.0f * artScale;
    auto height = [=] (float x, float)
    {
        const float d = std::min (x - left, right - x);
        if (d <= 0.0f)
            return 0.0f;
        const float t = std::min (1.0f, d / edge);
        return edge * std::sqrt (1.0f - (1.0f - t) * (1.0f - t));
    };
    auto surface = [&, left, right] (float x, float y)
    {
        Surface s;
        s.cover = std::clamp (std::min (x - left, right - x) + 0.5f, 0.0f, 1.0f);
        s.albedo = canvas.at ((int) x, (int) y);
        s.finish = satinWoodFinish();
        return s;
    };
    renderRelief (canvas, area, height, surface);

    // Satin varnish: a soft streak of the softbox down the cheek, brighter toward the top.
    const float streakX = left + 0.36f * (right - left), sigma = 0.13f * (right - left);
    canvas.forEach (area, [&] (int ix, int iy, Rgb& p)
    {
        const float x = (float) ix + 0.5f, y = (float) iy + 0.5f;
        const float along = 0.7f + 0.3f * fbm (2.0f, y * 0.0015f, 2, seed + 3) - 0.25f * y / H;
        const float k = 0.035f * along * std::exp (-std::pow ((x - streakX) / sigma, 2.0f) * 0.5f);
        p = p + Rgb { k, k * 0.92f, k * 0.8f };
    });
}

// A brushed plate set into the cheek, flush but for a dark joint round it.
void drawBadge (Canvas& canvas, float centreX, float centreY, std::uint32_t seed)
{
    const auto plate = juce::Rectangle<float> (badgeWidth, badgeLength).withCentre ({ centreX, centreY }) * artScale;
    const float corner = 2.0f * artScale, joint = 3.0f;
    juce::Path outline;
    outline.addRoundedRectangle (plate.expanded (joint), corner + joint);
    canvas.paint (coverage (outline, 1), linear (22, 14, 10));
    brushedMetal (canvas, plate.getSmallestIntegerContainer(), aluminiumColour() * 1.02f, seed, true);

    // The plate's edges are broken: lit along the top and left, dark along the bottom and right.
    auto height = [=] (float x, float y)
    {
        const float d = roundedBoxDistance (x, y, plate, corner);
        return d >= 0.0f ? 0.0f : 2.5f * std::sin (juce::MathConstants<float>::halfPi * std::min (1.0f, -d / 5.0f));
    };
    auto surface = [&, plate, corner] (float x, float y)
    {
        Surface s;
        s.cover = std::clamp (0.5f - roundedBoxDistance (x, y, plate, corner), 0.0f, 1.0f);
        s.albedo = canvas.at ((int) x, (int) y);
        s.finish = aluminiumFinish();
        return s;
    };
    renderRelief (canvas, plate.getSmallestIntegerContainer().expanded (1), height, surface);
    innerShadow (canvas, outline, 2.0f, 2.0f, 0.5f);
}
}

void drawWalnutCheeks (Canvas& canvas, std::uint32_t seed)
{
    const float W = (float) canvas.getWidth(), H = (float) canvas.getHeight();
    const float width = cheekWidth * artScale;

    // The left cheek throws a shadow onto the panel; the right one only darkens its seam.
    juce::Path leftBlock, rightBlock;
    leftBlock.addRectangle (-40.0f, -40.0f, width + 40.0f, H + 80.0f);
    rightBlock.addRectangle (W - width, -40.0f, width + 40.0f, H + 80.0f);
    castShadow (canvas, leftBlock, 9.0f, 9.0f, 0.45f);
    castShadow (canvas, leftBlock, 2.0f, 2.0f, 0.4f);
    castShadow (canvas, rightBlock, 0.0f, 2.5f, 0.45f);

    drawCheek (canvas, 0.0f, width, seed);
    drawCheek (canvas, W - width, W, seed + 101);
    const float designW = (float) Kp::layout::designWidth, middle = (float) Kp::layout::designHeight * 0.5f;
    drawBadge (canvas, cheekWidth * 0.5f, middle, seed + 7);
    drawBadge (canvas, designW - cheekWidth * 0.5f, middle, seed + 8);
}
}
