#include "Materials.h"
#include "Parts.h"

#include <cmath>

namespace art
{
namespace
{
juce::Path disc (float cx, float cy, float r)
{
    juce::Path p;
    p.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    return p;
}
}

void drawCapShadow (Canvas& canvas, const Kp::layout::Cap& cap, float strength)
{
    const float cx = cap.x * artScale, cy = cap.y * artScale, r = cap.radius * artScale;
    // A wide soft shadow from the cap's height and a tight dark one where it meets the panel.
    castShadow (canvas, disc (cx, cy, r), 0.17f * r, 0.12f * r, 0.55f * strength);
    castShadow (canvas, disc (cx, cy, r * 1.01f), 0.035f * r, 0.035f * r, 0.55f * strength);
}

void drawCap (Canvas& canvas, const Kp::layout::Cap& cap, Rgb panel)
{
    const float cx = cap.x * artScale, cy = cap.y * artScale, radius = cap.radius * artScale;
    // Flat top with a slight crown, and a rounded shoulder down to the panel.
    const float top = 0.84f * radius, shoulder = radius - top, crown = 0.06f * radius;
    const bool knurled = cap.colour == Kp::layout::capBlack;
    const Rgb albedo = linear (cap.colour);
    const Finish finish = plasticFinish();

    auto height = [=] (float x, float y)
    {
        const float dx = x - cx, dy = y - cy, r = std::sqrt (dx * dx + dy * dy);
        if (r >= radius)
            return 0.0f;
        float h;
        if (r < top)
        {
            const float t = r / top;
            h = shoulder + crown * (1.0f - t * t);
        }
        else
        {
            const float s = (r - top) / shoulder;
            h = shoulder * std::sqrt (std::max (0.0f, 1.0f - s * s));
        }
        // Small black caps have a grip: fine ribs round the shoulder.
        if (knurled)
            h += 0.5f * std::sin (std::atan2 (dy, dx) * 72.0f) * smoothstep (top - 2.0f, top + 3.0f, r);
        return h;
    };
    auto surface = [=] (float x, float y)
    {
        const float r = std::hypot (x - cx, y - cy);
        Surface s;
        s.cover = std::clamp (radius - r + 0.5f, 0.0f, 1.0f);
        s.albedo = albedo;
        s.finish = finish;
        return s;
    };
    const auto area = juce::Rectangle<float> (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius)
                          .getSmallestIntegerContainer().expanded (2);
    renderRelief (canvas, area, height, surface);

    // The softbox mirrored in the crown: a soft-edged glint at about ten o'clock, stretched
    // along the rim as the curve of the cap stretches it.
    const float angle = juce::degreesToRadians (208.0f);
    const float rx = std::cos (angle), ry = std::sin (angle);
    const float gx = cx + 0.62f * radius * rx, gy = cy + 0.62f * radius * ry;
    const float across = 0.075f * radius, along = 0.2f * radius;
    const float strength = knurled ? 0.3f : 0.28f;
    canvas.forEach (area, [&] (int ix, int iy, Rgb& p)
    {
        const float x = (float) ix + 0.5f, y = (float) iy + 0.5f;
        const float inside = std::clamp (top - std::hypot (x - cx, y - cy), 0.0f, 1.0f);
        const float a = ((x - gx) * rx + (y - gy) * ry) / across;
        const float b = (-(x - gx) * ry + (y - gy) * rx) / along;
        const float q = a * a + b * b;
        const float glint = strength * std::exp (-q * q) * inside;
        p = p + Rgb { glint, glint, glint };
    });

    // The lower shoulder mirrors the lit panel round the cap: a faint light rim along the
    // bottom edge, fading out toward the sides.
    canvas.forEach (area, [&] (int ix, int iy, Rgb& p)
    {
        const float x = (float) ix + 0.5f, y = (float) iy + 0.5f;
        const float r = std::hypot (x - cx, y - cy);
        if (r >= radius || r < top)
            return;
        const float facing = std::max (0.0f, ((x - cx) * 0.35f + (y - cy)) / r);
        const float band = smoothstep (top + 0.3f * shoulder, radius - 1.5f, r) * (1.0f - smoothstep (radius - 1.5f, radius, r));
        p = p + panel * (0.1f * band * facing * facing);
    });
}
}
