#include "Materials.h"
#include "Noise.h"
#include "Parts.h"

#include <cmath>

namespace art
{
namespace
{
juce::Path roundedBox (juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

// A raised frame between an outer and an inner outline: a rounded rim along the outside, a flat
// top and a wall falling into the opening. With gold rims the outer rim is a gold bead.
void drawFrame (Canvas& canvas, juce::Rectangle<float> outer, float outerCorner,
                juce::Rectangle<float> inner, float innerCorner, const Look& look)
{
    const float rim = look.goldRims ? 10.0f : 7.0f, fall = 4.0f, frameHeight = 7.0f;
    auto height = [=] (float x, float y)
    {
        const float dOut = roundedBoxDistance (x, y, outer, outerCorner);
        const float dIn = roundedBoxDistance (x, y, inner, innerCorner);
        if (dOut >= 0.0f || dIn <= 0.0f)
            return 0.0f;
        const float t = std::min (1.0f, -dOut / rim);
        // A gold bead rises above the black top and dips to meet it; a plain frame just rounds
        // over onto its top.
        float edge;
        if (look.goldRims)
            edge = t < 1.0f ? frameHeight * (0.75f + 1.6f * std::sin (juce::MathConstants<float>::pi * t)) : 0.75f * frameHeight;
        else
            edge = frameHeight * std::sin (juce::MathConstants<float>::halfPi * t);
        const float rise = std::min (edge, 3.0f * frameHeight * t);
        return std::min (rise, 3.0f * frameHeight * std::min (1.0f, dIn / fall));
    };
    auto surface = [=] (float x, float y)
    {
        const float dOut = roundedBoxDistance (x, y, outer, outerCorner);
        const float dIn = roundedBoxDistance (x, y, inner, innerCorner);
        Surface s;
        s.cover = std::clamp (0.5f - dOut, 0.0f, 1.0f) * std::clamp (dIn + 0.5f, 0.0f, 1.0f);
        const bool gold = look.goldRims && -dOut < rim;
        // Satin anodising keeps a faint trace of the brushing beneath it.
        const float brushing = 1.0f + 0.12f * valueNoise (x * 0.01f, y * 0.9f, 404) + 0.06f * valueNoise (x * 0.1f, y * 1.7f, 405);
        s.albedo = gold ? goldColour() : look.bezel * brushing;
        s.finish = gold ? goldFinish() : look.bezelFinish;
        return s;
    };
    castShadow (canvas, roundedBox (outer, outerCorner), 6.0f, 6.0f, 0.45f * look.shadowStrength);
    renderRelief (canvas, outer.getSmallestIntegerContainer().expanded (1), height, surface);
}

// A rounded-rectangle hole: a chamfer cut into the panel outside the box, a floor inside it.
void drawRecess (Canvas& canvas, juce::Rectangle<float> box, float corner, float chamfer, Rgb floor,
                 float floorGloss, const Look& look)
{
    const float depth = 5.0f;
    auto height = [=] (float x, float y)
    {
        const float d = roundedBoxDistance (x, y, box, corner);
        if (d >= chamfer)
            return 0.0f;
        return d > 0.0f ? -depth * (1.0f - d / chamfer) : -depth;
    };
    auto surface = [&, box, corner, chamfer, floor, floorGloss] (float x, float y)
    {
        const float d = roundedBoxDistance (x, y, box, corner);
        Surface s;
        s.cover = std::clamp (chamfer + 0.5f - d, 0.0f, 1.0f);
        if (d > 0.0f)
        {
            // The chamfer is the panel cut at an angle: it keeps the brushed texture, or on the
            // black finish shows a gold lip.
            s.albedo = look.goldRims ? goldColour() * 0.7f : canvas.at ((int) x, (int) y);
            s.finish = look.goldRims ? goldFinish() : look.panelFinish;
        }
        else
        {
            s.albedo = floor;
            s.finish = { 1.0f, 0.0f, floorGloss, 0.3f, 3.0f };
        }
        return s;
    };
    renderRelief (canvas, box.expanded (chamfer + 1.0f).getSmallestIntegerContainer(), height, surface);
    const auto opening = roundedBox (box, corner);
    innerShadow (canvas, opening, 3.0f, 3.0f, 0.7f);
    innerShadow (canvas, opening, 7.0f, 9.0f, 0.45f);

    // A gloss floor shows the light lip of the bottom edge as a soft band.
    const float top = box.getY() + box.getHeight() * 0.55f;
    auto glossMask = coverage (roundedBox (box.withTop (top).reduced (2.0f, 0.0f).withTrimmedBottom (2.0f), corner), 4);
    glossMask.blur (box.getHeight() * 0.12f);
    glossMask.multiplyBy (coverage (opening, box.getSmallestIntegerContainer().expanded (1)));
    canvas.addLight (glossMask, Rgb { 0.006f, 0.006f, 0.007f });
}
}

void drawMeterWindow (Canvas& canvas, Kp::layout::Box bounds, const Look& look, std::uint32_t seed)
{
    const auto box = toCanvas (bounds);
    const auto inner = box.reduced ((float) Kp::layout::vuMargin * artScale);
    // A gold rim is laid round the outside of the bezel, so the margin itself stays dark.
    drawFrame (canvas, look.goldRims ? box.expanded (4.5f) : box, 12.0f, inner, 3.0f, look);

    // Cream scale paper, warmer and a touch darker toward its edges.
    const Rgb centre = linear (243, 234, 208), edge = linear (224, 206, 166);
    canvas.forEach (inner.getSmallestIntegerContainer(), [&] (int ix, int iy, Rgb& p)
    {
        const float x = (float) ix + 0.5f, y = (float) iy + 0.5f;
        const float cover = std::clamp (-roundedBoxDistance (x, y, inner, 3.0f) + 0.5f, 0.0f, 1.0f);
        if (cover <= 0.0f)
            return;
        const float u = (x - inner.getX()) / inner.getWidth(), v = (y - inner.getY()) / inner.getHeight();
        const float falloff = std::sin (juce::MathConstants<float>::pi * u) * std::sin (juce::MathConstants<float>::pi * v);
        const float fibre = 0.012f * fbm (x * 0.35f, y * 0.08f, 2, seed) + 0.01f * hashSigned (ix, iy, seed + 5);
        const Rgb paper = mix (edge, centre, std::pow (falloff, 0.35f)) * (1.0f + fibre);
        p = mix (p, paper, cover);
    });
    const auto window = roundedBox (inner, 3.0f);
    innerShadow (canvas, window, 3.0f, 2.5f, 0.55f);
    innerShadow (canvas, window, 10.0f, 14.0f, 0.3f);
}

void drawReadoutGlass (Canvas& canvas, Kp::layout::Box bounds, int bezelWidth, const Look& look, std::uint32_t seed)
{
    using namespace Kp::layout;
    const auto glass = toCanvas (bounds);
    const float bezel = (float) bezelWidth * artScale;
    drawFrame (canvas, look.goldRims ? glass.expanded (bezel + 4.5f) : glass.expanded (bezel), 10.0f, glass, 3.0f, look);

    // Smoked glass over a black display: nearly black, a little green in its depth, with the
    // faint grain of the filter and a soft sheen across its upper part.
    const Rgb deep = linear (6, 9, 8), shallow = linear (16, 19, 17);
    canvas.forEach (glass.getSmallestIntegerContainer(), [&] (int ix, int iy, Rgb& p)
    {
        const float x = (float) ix + 0.5f, y = (float) iy + 0.5f;
        const float cover = std::clamp (-roundedBoxDistance (x, y, glass, 3.0f) + 0.5f, 0.0f, 1.0f);
        if (cover <= 0.0f)
            return;
        const float v = (y - glass.getY()) / glass.getHeight();
        const float grain = 0.05f * hashSigned (ix, iy, seed);
        p = mix (p, mix (shallow, deep, std::sqrt (v)) * (1.0f + grain), cover);
    });
    const auto window = roundedBox (glass, 3.0f);
    innerShadow (canvas, window, 3.0f, 2.5f, 0.6f);
    innerShadow (canvas, window, 8.0f, 12.0f, 0.35f);

    // The sheen: a band of reflected light, brighter at the top edge, slanting across.
    juce::Path band;
    band.startNewSubPath (glass.getX(), glass.getY());
    band.lineTo (glass.getRight(), glass.getY());
    band.lineTo (glass.getRight(), glass.getY() + glass.getHeight() * 0.18f);
    band.lineTo (glass.getX(), glass.getY() + glass.getHeight() * 0.42f);
    band.closeSubPath();
    auto sheen = coverage (band, 4);
    sheen.blur (glass.getHeight() * 0.05f);
    sheen.multiplyBy (coverage (window, glass.getSmallestIntegerContainer().expanded (1)));
    canvas.addLight (sheen, Rgb { 0.012f, 0.013f, 0.013f });
}

void drawKeyRecess (Canvas& canvas, Kp::layout::Box key, const Look& look)
{
    drawRecess (canvas, toCanvas (key), 3.0f * artScale, 4.5f, look.recessFloor, 0.008f, look);
}

void drawLedStrip (Canvas& canvas, const Look& look)
{
    using namespace Kp::layout;
    const auto strip = toCanvas (leds);
    drawRecess (canvas, strip.expanded (2.0f * artScale), 2.0f * artScale, 3.0f, look.recessFloor * 0.5f, 0.006f, look);

    // The cells: small dark lenses, each with a rounded rim that catches the light.
    const float cell = ((float) leds.w - (float) (ledCount - 1) * ledGap) / (float) ledCount;
    const Rgb glass = linear (34, 30, 29);
    for (int i = 0; i < ledCount; ++i)
    {
        const auto box = juce::Rectangle<float> ((float) leds.x + (float) i * (cell + ledGap), (float) leds.y,
                                                 cell, (float) leds.h) * artScale;
        const float corner = artScale;
        // A low pillow lens: flat in the middle, rolling off smoothly toward every side.
        auto height = [=] (float x, float y)
        {
            const float u = (x - box.getCentreX()) / (box.getWidth() * 0.5f);
            const float v = (y - box.getCentreY()) / (box.getHeight() * 0.5f);
            const float q = u * u * u * u + v * v * v * v;
            return q >= 1.0f ? 0.0f : 5.0f * std::sqrt (1.0f - q);
        };
        auto surface = [=] (float x, float y)
        {
            Surface s;
            s.cover = std::clamp (0.5f - roundedBoxDistance (x, y, box, corner), 0.0f, 1.0f);
            s.albedo = glass;
            s.finish = { 1.0f, 0.0f, 0.012f, 0.5f, 6.0f };
            return s;
        };
        renderRelief (canvas, box.getSmallestIntegerContainer().expanded (1), height, surface);
    }
}

void drawTubeFrame (Canvas& canvas, const Look& look)
{
    const auto window = toCanvas (Kp::layout::tube);
    const float bezel = 7.0f * artScale;
    drawFrame (canvas, window.expanded (bezel), 9.0f, window, 2.0f, look);
    // Behind the window: the dark cavity the tube stands in (the editor draws the tube over it).
    canvas.paint (coverage (roundedBox (window, 2.0f), 1), linear (8, 7, 7));
    innerShadow (canvas, roundedBox (window, 2.0f), 6.0f, 8.0f, 0.6f);
}
}
