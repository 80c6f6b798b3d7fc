#pragma once

#include "Canvas.h"

#include <algorithm>
#include <cmath>

// One light for everything on the plate: a large softbox above and slightly left of the
// unit. Raised parts are shaded from a height field, so their bevels, recesses and
// highlights all follow that light without being painted by hand.
namespace art
{
struct Vec3
{
    float x, y, z;
};

inline float dot (Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 normalised (Vec3 v)
{
    const float k = 1.0f / std::sqrt (dot (v, v));
    return { v.x * k, v.y * k, v.z * k };
}

// Towards the light: x right, y down the picture, z out of the panel.
extern const Vec3 lightDirection;

// How a surface answers the light.
struct Finish
{
    float diffuse = 1.0f;    // matte share, lit by the angle to the light
    float metal = 0.0f;      // mirror share, tinted by the albedo, reflecting the room
    float gloss = 0.0f;      // clear-coat reflection of the room, untinted
    float specular = 0.0f;   // highlight of the softbox itself
    float shininess = 4.0f;  // tighter highlight with higher values
};

// What a relief object is made of at one point.
struct Surface
{
    float cover = 0.0f; // 0 outside the object, 1 inside, between on its outline
    Rgb albedo;
    Finish finish;
};

// Shaded linear colour of a surface point with this unit normal. A face looking straight
// out of the panel comes out at its albedo, so flat areas keep the colours chosen for them.
Rgb shadeSurface (const Surface& s, Vec3 normal);

// Renders a height-field object over the area. height (x, y) is the object's height in canvas
// pixels, from which the normals are taken half a pixel either side; surface (x, y) gives the
// rest of the point. Both take canvas coordinates.
template <typename HeightFn, typename SurfaceFn>
void renderRelief (Canvas& canvas, juce::Rectangle<int> area, HeightFn&& height, SurfaceFn&& surface)
{
    canvas.forEach (area, [&] (int ix, int iy, Rgb& pixel)
    {
        const float x = (float) ix + 0.5f, y = (float) iy + 0.5f;
        const Surface s = surface (x, y);
        if (s.cover <= 0.0f)
            return;
        const float dx = height (x + 0.5f, y) - height (x - 0.5f, y);
        const float dy = height (x, y + 0.5f) - height (x, y - 0.5f);
        const Rgb lit = shadeSurface (s, normalised ({ -dx, -dy, 1.0f }));
        pixel = mix (pixel, lit, std::min (1.0f, s.cover));
    });
}

// Useful profiles.
inline float smoothstep (float e0, float e1, float x)
{
    const float t = std::clamp ((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Signed distance from a point to a rounded rectangle (negative inside).
float roundedBoxDistance (float x, float y, juce::Rectangle<float> box, float corner);
}
