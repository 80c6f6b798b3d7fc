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
    fill (c, quad (outer.getTopRight(), outer.getBottomRight(), in.getBottomRight(), in.getTopRight()), linear (17, 15, 14));
    fill (c, quad (outer.getBottomLeft(), in.getBottomLeft(), in.getBottomRight(), outer.getBottomRight()), linear (23, 20, 18));
    // The back wall: dark, falling off away from the light, with a little texture.
    c.forEach (in.getSmallestIntegerContainer(), [&] (int x, int y, Rgb& p)
    {
        const float v = ((float) y - in.getY()) / in.getHeight();
        p = linear (16, 14, 13) * ((1.1f - 0.4f * v) * (1.0f + 0.12f * fbm ((float) x * 0.05f, (float) y * 0.05f, 3, 91)));
    });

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
        s.albedo = linear (12, 11, 11);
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

// The socket the tube stands in: a dark moulded cylinder seen a little from above, its pins
// catching some light where they leave the glass.
void drawSocket (Canvas& c)
{
    const float top = glassBottom + 26.0f, halfWidth = 92.0f;
    c.forEach ({ (int) (axis - halfWidth), (int) top, (int) (2.0f * halfWidth), (int) (H - top) }, [&] (int ix, int, Rgb& p)
    {
        const float u = ((float) ix + 0.5f - axis) / halfWidth;
        const float round = std::sqrt (std::max (0.0f, 1.0f - u * u));
        const float lit = 0.35f + 0.9f * round * (1.0f - 0.5f * u);
        p = linear (22, 20, 19) * lit;
    });
    juce::Path face;
    face.addEllipse (axis - halfWidth, top - 12.0f, 2.0f * halfWidth, 24.0f);
    fill (c, face, linear (30, 28, 26));
    juce::Path lip;
    lip.addEllipse (axis - halfWidth, top - 12.0f, 2.0f * halfWidth, 24.0f);
    juce::Path inner;
    inner.addEllipse (axis - halfWidth + 3.0f, top - 13.5f, 2.0f * halfWidth - 6.0f, 24.0f);
    lip.addPath (inner);
    lip.setUsingNonZeroWinding (false);
    fill (c, lip, linear (62, 58, 54), 0.8f);
    for (float u : { -0.75f, -0.4f, 0.0f, 0.4f, 0.75f })
    {
        juce::Path pin;
        pin.addRectangle (axis + u * 64.0f - 1.5f, glassBottom + 18.0f, 3.0f, top + 6.0f * std::sqrt (1.0f - u * u) - glassBottom - 18.0f);
        fill (c, pin, linear (120, 116, 110) * (1.1f - 0.5f * u));
    }
}

// Nickel plates, mica spacers and support rods, seen through the glass. Returns where the
// plates hide the heater.
Field drawElectrodes (Canvas& c)
{
    Field hidden (c.bounds());
    const Rgb rod = linear (96, 90, 82), mica = linear (150, 142, 128), plate = linear (44, 43, 42);
    for (float x : { axis - 64.0f, axis - 8.0f, axis + 8.0f, axis + 64.0f })
    {
        juce::Path p;
        p.addRectangle (x - 1.2f, 146.0f, 2.4f, glassBottom + 14.0f - 146.0f);
        fill (c, p, rod);
    }
    // The two triode plates side by side: folded boxes crimped along their length, each with a
    // gap down its middle where the heater shows.
    for (float centre : { axis - 36.0f, axis + 36.0f })
    {
        const juce::Rectangle<float> box (centre - 27.0f, 198.0f, 54.0f, 192.0f);
        auto height = [=] (float x, float)
        {
            const float u = std::clamp ((x - box.getX()) / box.getWidth(), 0.0f, 1.0f);
            const float crimps = std::exp (-std::pow ((u - 0.2f) / 0.05f, 2.0f)) + std::exp (-std::pow ((u - 0.8f) / 0.05f, 2.0f));
            return 8.0f * std::sin (juce::MathConstants<float>::pi * u) + 2.0f * crimps
                 - 6.0f * std::exp (-std::pow ((u - 0.5f) / 0.05f, 2.0f));
        };
        auto surface = [=] (float x, float y)
        {
            Surface s;
            s.cover = std::clamp (0.5f + std::min (std::min (x - box.getX(), box.getRight() - x),
                                                   std::min (y - box.getY(), box.getBottom() - y)), 0.0f, 1.0f);
            // Carbonised nickel: dark, a little streaky along its length.
            s.albedo = plate * (1.0f + 0.2f * valueNoise (x * 0.5f, y * 0.03f, 77));
            s.finish = { 0.7f, 0.3f, 0.0f, 0.15f, 2.0f };
            return s;
        };
        renderRelief (c, box.getSmallestIntegerContainer().expanded (1), height, surface);
        c.forEach (box.getSmallestIntegerContainer(), [&] (int x, int y, Rgb&)
        {
            const float u = ((float) x + 0.5f - box.getX()) / box.getWidth();
            hidden.row (y)[x] = 1.0f - std::exp (-std::pow ((u - 0.5f) / 0.07f, 2.0f));
        });
    }
    // Mica spacers, seen nearly edge-on: pale, translucent, their front edge bright.
    for (float y : { 190.0f, 396.0f })
    {
        juce::Path disc;
        disc.addEllipse (axis - 70.0f, y - 6.0f, 140.0f, 12.0f);
        fill (c, disc, mica, 0.45f);
        juce::Path rim;
        rim.addEllipse (axis - 70.0f, y - 6.0f, 140.0f, 12.0f);
        juce::Path back;
        back.addEllipse (axis - 70.0f, y - 8.0f, 140.0f, 12.0f);
        rim.addPath (back);
        rim.setUsingNonZeroWinding (false);
        fill (c, rim, mica * 1.6f, 0.5f);
    }
    // The getter: a small ring above the top mica.
    juce::Path getter;
    getter.addEllipse (axis - 24.0f, 140.0f, 48.0f, 13.0f);
    juce::Path hole;
    hole.addEllipse (axis - 18.0f, 143.0f, 36.0f, 7.0f);
    getter.addPath (hole);
    getter.setUsingNonZeroWinding (false);
    fill (c, getter, linear (140, 136, 130));
    return hidden;
}

// The silvery getter deposit inside the dome: dark mirror with a soft reflection.
void drawGetterFlash (Canvas& c, const Field& glass)
{
    Field flash (glass.area);
    for (int y = glass.area.getY(); y < glass.area.getBottom(); ++y)
        for (int x = glass.area.getX(); x < glass.area.getRight(); ++x)
            flash.row (y)[x - glass.area.getX()] = (1.0f - smoothstep (glassTop - 20.0f, glassTop + 26.0f, (float) y + 0.5f)) * glass.at (x, y);
    c.paint (flash, linear (30, 29, 29), 0.9f);
    Field shine (glass.area);
    for (int y = glass.area.getY(); y < glass.area.getBottom(); ++y)
        for (int x = glass.area.getX(); x < glass.area.getRight(); ++x)
        {
            const float u = ((float) x + 0.5f - axis) / glassRadius;
            const float v = ((float) y + 0.5f - (glassTop - 20.0f)) / 30.0f;
            shine.row (y)[x - glass.area.getX()] = std::exp (-std::pow ((u + 0.35f) / 0.25f, 2.0f) - v * v) * flash.at (x, y);
        }
    c.addLight (shine, linear (120, 118, 116));
}

// Heater light: bright cores through the plate slots, a wide warm halo round the middle of
// the tube, all added as light.
void drawGlow (Canvas& c, const Field& plates)
{
    // The heaters show through the slots of both plates and, more diffusely, through the
    // gap between the two sections.
    Field cores (c.bounds());
    const struct { float x, width, strength; } slots[] { { axis - 36.0f, 2.2f, 1.0f }, { axis + 36.0f, 2.2f, 1.0f }, { axis, 5.0f, 0.45f } };
    for (const auto& slot : slots)
        for (int y = 206; y < 384; ++y)
        {
            const float t = ((float) y - 295.0f) / 90.0f;
            const float strength = slot.strength * std::exp (-t * t * 2.2f);
            for (int x = (int) (slot.x - 3.0f * slot.width); x <= (int) (slot.x + 3.0f * slot.width); ++x)
            {
                const float d = ((float) x + 0.5f - slot.x) / slot.width;
                cores.row (y)[x] += strength * std::exp (-d * d);
            }
        }
    Field halo = cores;
    halo.blur (9.0f);
    Field wide = cores;
    wide.blur (45.0f);
    // The plates are opaque: the broad glow only reaches what is not behind them.
    for (int y = wide.area.getY(); y < wide.area.getBottom(); ++y)
        for (int x = wide.area.getX(); x < wide.area.getRight(); ++x)
        {
            wide.row (y)[x] *= 1.0f - 0.9f * plates.at (x, y);
            halo.row (y)[x] *= 1.0f - 0.7f * plates.at (x, y);
        }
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

    // The heater also lights the glass from inside: a warm sheen along both walls.
    Field warm (glass.area);
    for (int y = glass.area.getY(); y < glass.area.getBottom(); ++y)
        for (int x = glass.area.getX(); x < glass.area.getRight(); ++x)
        {
            const float u = ((float) x + 0.5f - axis) / glassRadius;
            const float v = ((float) y + 0.5f - 295.0f) / 130.0f;
            const float wall = std::exp (-std::pow ((std::abs (u) - 0.88f) / 0.08f, 2.0f));
            warm.row (y)[x - glass.area.getX()] = wall * std::exp (-v * v) * glass.at (x, y);
        }
    c.addLight (warm, glowColour, 0.12f);
}
}

juce::Image makeTubePicture()
{
    Canvas canvas (tubePictureWidth, tubePictureHeight);
    drawCavity (canvas);
    drawSocket (canvas);

    const auto glass = coverage (envelope(), 2);
    // Seen through the glass everything is a little darker, and darker still toward its
    // edges, where the light crosses the wall at a glancing angle.
    canvas.shade (glass, 0.2f);
    Field edges (glass.area);
    for (int y = glass.area.getY(); y < glass.area.getBottom(); ++y)
        for (int x = glass.area.getX(); x < glass.area.getRight(); ++x)
        {
            const float u = std::abs ((float) x + 0.5f - axis) / glassRadius;
            edges.row (y)[x - glass.area.getX()] = smoothstep (0.7f, 1.0f, u) * glass.at (x, y);
        }
    canvas.shade (edges, 0.45f);
    const auto plates = drawElectrodes (canvas);
    drawGetterFlash (canvas, glass);
    drawGlow (canvas, plates);
    drawGlassLights (canvas, glass);

    canvas.forEach (canvas.bounds(), [] (int x, int y, Rgb& p) { p = p * (1.0f + 0.03f * hashSigned (x, y, 501)); });
    return canvas.toImage();
}
}
