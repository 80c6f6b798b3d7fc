#include "TubePicture.h"

#include "Canvas.h"
#include "Noise.h"
#include "Relief.h"

#include <cmath>

// The valve is drawn back to front: the recessed frame and its faceted back, the glass
// envelope, the electrodes seen through it, the heater glow added as light, and the
// reflections on the glass last.
namespace art
{
namespace
{
constexpr float W = (float) tubePictureWidth, H = (float) tubePictureHeight;
constexpr float axis = W * 0.5f;
constexpr float glassRadius = 74.0f;
constexpr float glassTop = 92.0f;     // where the dome meets the cylinder
constexpr float glassBottom = 478.0f; // where the cylinder rounds into the pressed base
constexpr float frameWidth = 26.0f;
const juce::Rectangle<float> backWall { 128.0f, 108.0f, 224.0f, 384.0f };

const Rgb glowColour { 1.0f, 0.36f, 0.07f };

juce::Path envelope()
{
    juce::Path p;
    const float l = axis - glassRadius, r = axis + glassRadius;
    p.startNewSubPath (l, glassTop);
    p.cubicTo (l, glassTop - 44.0f, axis - 30.0f, glassTop - 58.0f, axis - 7.0f, glassTop - 60.0f);
    // The sealed-off exhaust tip.
    p.lineTo (axis - 5.0f, glassTop - 74.0f);
    p.quadraticTo (axis, glassTop - 80.0f, axis + 5.0f, glassTop - 74.0f);
    p.lineTo (axis + 7.0f, glassTop - 60.0f);
    p.cubicTo (axis + 30.0f, glassTop - 58.0f, r, glassTop - 44.0f, r, glassTop);
    p.lineTo (r, glassBottom);
    p.cubicTo (r, glassBottom + 20.0f, r - 14.0f, glassBottom + 26.0f, axis, glassBottom + 28.0f);
    p.cubicTo (l + 14.0f, glassBottom + 26.0f, l, glassBottom + 20.0f, l, glassBottom);
    p.closeSubPath();
    return p;
}

void fill (Canvas& c, const juce::Path& p, Rgb colour, float opacity = 1.0f)
{
    c.paint (coverage (p, 1), colour, opacity);
}

juce::Path quad (juce::Point<float> a, juce::Point<float> b, juce::Point<float> cc, juce::Point<float> d)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    p.lineTo (cc);
    p.lineTo (d);
    p.closeSubPath();
    return p;
}

// A recessed square opening: four sloping walls meet a dark back wall, each wall lit by how
// much it faces the light above and left.
void drawCavity (Canvas& c)
{
    const auto outer = juce::Rectangle<float> (W, H).reduced (frameWidth);
    const auto& in = backWall;
    fill (c, quad (outer.getTopLeft(), outer.getTopRight(), in.getTopRight(), in.getTopLeft()), linear (10, 9, 9));
    fill (c, quad (outer.getTopLeft(), in.getTopLeft(), in.getBottomLeft(), outer.getBottomLeft()), linear (17, 15, 14));
    fill (c, quad (outer.getTopRight(), outer.getBottomRight(), in.getBottomRight(), in.getTopRight()), linear (24, 21, 19));
    fill (c, quad (outer.getBottomLeft(), in.getBottomLeft(), in.getBottomRight(), outer.getBottomRight()), linear (34, 30, 27));
    juce::Path back;
    back.addRectangle (in);
    fill (c, back, linear (13, 12, 12));

    // The frame: a bevelled square ring, its inner lip lit at the bottom, shadowed at the top.
    auto height = [=] (float x, float y)
    {
        const float d = std::min (std::min (x, W - x), std::min (y, H - y));
        return 6.0f * std::sin (juce::MathConstants<float>::pi * std::clamp (d / frameWidth, 0.0f, 1.0f));
    };
    auto surface = [=] (float x, float y)
    {
        Surface s;
        s.cover = std::clamp (frameWidth + 0.5f - std::min (std::min (x, W - x), std::min (y, H - y)), 0.0f, 1.0f);
        s.albedo = linear (26, 25, 25);
        s.finish = { 0.9f, 0.0f, 0.02f, 0.2f, 2.0f };
        return s;
    };
    renderRelief (c, c.bounds(), height, surface);

    juce::Path opening;
    opening.addRectangle (outer);
    juce::Path walls (opening);
    walls.applyTransform (juce::AffineTransform::translation (5.0f, 9.0f));
    auto shadow = coverage (walls, c.bounds());
    shadow.invert();
    shadow.blur (10.0f);
    shadow.multiplyBy (coverage (opening, c.bounds()));
    c.shade (shadow, 0.7f);
}

// Grey nickel plates, mica spacers and support rods, as dark shapes behind the glass.
// Returns where the plates hide the heater.
Field drawElectrodes (Canvas& c)
{
    Field hidden (c.bounds());
    const Rgb rod = linear (70, 66, 60), mica = linear (120, 112, 100), plate = linear (58, 56, 54);
    for (float x : { axis - 62.0f, axis - 20.0f, axis + 20.0f, axis + 62.0f })
    {
        juce::Path p;
        p.addRectangle (x - 1.5f, 150.0f, 3.0f, 348.0f);
        fill (c, p, rod);
    }
    // The two triode plates side by side, each a folded box with a rib down its middle and a
    // slot where the heater shows through.
    for (float centre : { axis - 36.0f, axis + 36.0f })
    {
        const juce::Rectangle<float> box (centre - 30.0f, 196.0f, 60.0f, 196.0f);
        auto height = [=] (float x, float)
        {
            const float u = (x - box.getX()) / box.getWidth();
            return 6.0f * std::sin (juce::MathConstants<float>::pi * std::clamp (u, 0.0f, 1.0f))
                 - 3.0f * std::exp (-std::pow ((u - 0.5f) / 0.06f, 2.0f));
        };
        auto surface = [=] (float x, float y)
        {
            Surface s;
            s.cover = box.contains (x, y) ? 1.0f : 0.0f;
            // The plates are dulled nickel with faint vertical texture.
            s.albedo = plate * (1.0f + 0.15f * valueNoise (x * 0.4f, y * 0.02f, 77));
            s.finish = { 0.6f, 0.4f, 0.0f, 0.1f, 2.0f };
            return s;
        };
        renderRelief (c, box.getSmallestIntegerContainer(), height, surface);
        c.forEach (box.getSmallestIntegerContainer(), [&] (int x, int y, Rgb&)
        {
            const float u = ((float) x + 0.5f - box.getX()) / box.getWidth();
            hidden.row (y)[x] = 1.0f - std::exp (-std::pow ((u - 0.5f) / 0.08f, 2.0f));
        });
    }
    for (float y : { 186.0f, 398.0f })
    {
        juce::Path disc;
        disc.addRoundedRectangle (axis - 70.0f, y - 5.0f, 140.0f, 10.0f, 4.0f);
        fill (c, disc, mica, 0.85f);
        juce::Path edge;
        edge.addRectangle (axis - 68.0f, y - 5.0f, 136.0f, 1.5f);
        fill (c, edge, mica * 1.8f, 0.7f);
    }
    // The getter: a small ring above the top mica.
    juce::Path getter;
    getter.addEllipse (axis - 26.0f, 138.0f, 52.0f, 14.0f);
    juce::Path hole;
    hole.addEllipse (axis - 19.0f, 141.0f, 38.0f, 8.0f);
    getter.addPath (hole);
    getter.setUsingNonZeroWinding (false);
    fill (c, getter, linear (110, 108, 104));
    return hidden;
}

// Heater light: bright cores through the plate slots, a wide warm halo round the middle of
// the tube, all added as light.
void drawGlow (Canvas& c, const Field& plates)
{
    Field cores (c.bounds());
    for (float centre : { axis - 36.0f, axis + 36.0f })
        for (int y = 206; y < 384; ++y)
        {
            const float t = ((float) y - 295.0f) / 90.0f;
            const float strength = std::exp (-t * t * 2.2f);
            for (int x = (int) centre - 4; x <= (int) centre + 4; ++x)
            {
                const float d = ((float) x + 0.5f - centre) / 2.2f;
                cores.row (y)[x] = strength * std::exp (-d * d);
            }
        }
    Field halo = cores;
    halo.blur (9.0f);
    Field wide = cores;
    wide.blur (45.0f);
    // The plates are opaque: the broad glow only reaches what is not behind them.
    for (int y = wide.area.getY(); y < wide.area.getBottom(); ++y)
        for (int x = wide.area.getX(); x < wide.area.getRight(); ++x)
            wide.row (y)[x] *= 1.0f - 0.8f * plates.at (x, y);
    c.addLight (cores, glowColour * 1.4f + Rgb { 0.3f, 0.25f, 0.1f });
    c.addLight (halo, glowColour, 5.0f);
    c.addLight (wide, glowColour, 14.0f);
}

// Reflections on the glass: the rim catching light on both sides and two narrow streaks.
void drawGlassLights (Canvas& c, const Field& glass)
{
    Field light (glass.area);
    for (int y = glass.area.getY(); y < glass.area.getBottom(); ++y)
    {
        float* row = light.row (y);
        const float fy = (float) y + 0.5f;
        const float along = smoothstep (glassTop - 40.0f, glassTop + 20.0f, fy) * (1.0f - smoothstep (glassBottom - 30.0f, glassBottom + 20.0f, fy));
        for (int x = glass.area.getX(); x < glass.area.getRight(); ++x)
        {
            const float u = ((float) x + 0.5f - axis) / glassRadius;
            const float rim = std::exp (-std::pow ((std::abs (u) - 0.95f) / 0.04f, 2.0f)) * (u < 0.0f ? 0.5f : 0.28f);
            const float streakA = 0.55f * std::exp (-std::pow ((u + 0.56f) / 0.045f, 2.0f));
            const float streakB = 0.22f * std::exp (-std::pow ((u - 0.42f) / 0.03f, 2.0f));
            row[x - glass.area.getX()] = (rim + (streakA + streakB) * along) * glass.at (x, y);
        }
    }
    c.addLight (light, Rgb { 0.32f, 0.3f, 0.28f });
}
}

juce::Image makeTubePicture()
{
    Canvas canvas (tubePictureWidth, tubePictureHeight);
    drawCavity (canvas);

    // The socket the pins go into.
    juce::Path socket;
    socket.addRoundedRectangle (axis - 84.0f, 500.0f, 168.0f, 80.0f, 8.0f);
    fill (canvas, socket, linear (20, 19, 18));

    const auto glassPath = envelope();
    const auto glass = coverage (glassPath, 2);
    // The glass itself: a slight darkening with a grey cast, and the silvered getter flash
    // inside the dome.
    canvas.shade (glass, 0.25f);
    const auto plates = drawElectrodes (canvas);
    juce::Path flash;
    flash.addRectangle (axis - 80.0f, 0.0f, 160.0f, glassTop + 4.0f);
    auto flashMask = coverage (flash, canvas.bounds());
    flashMask.blur (8.0f);
    flashMask.multiplyBy (glass);
    canvas.paint (flashMask, linear (48, 46, 46), 0.85f);

    drawGlow (canvas, plates);
    drawGlassLights (canvas, glass);

    canvas.forEach (canvas.bounds(), [] (int x, int y, Rgb& p) { p = p * (1.0f + 0.02f * hashSigned (x, y, 501)); });
    return canvas.toImage();
}
}
