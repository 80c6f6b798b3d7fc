#include "Relief.h"

#include <algorithm>

namespace art
{
const Vec3 lightDirection = normalised ({ -0.34f, -0.62f, 0.71f });

namespace
{
const Vec3 viewDirection { 0.0f, 0.0f, 1.0f };
const Vec3 halfway = normalised ({ lightDirection.x, lightDirection.y, lightDirection.z + 1.0f });

// The room as a mirror sees it: the softbox up and to the left, a bright ceiling, a dark
// floor. Normalised so a flat face reflects exactly 1.
float roomRaw (Vec3 r)
{
    const float softbox = std::pow (std::max (0.0f, dot (r, lightDirection)), 6.0f);
    const float sky = 0.5f + 0.5f * std::clamp (-r.y * 1.2f - r.x * 0.25f, -1.0f, 1.0f);
    return 0.25f + 0.9f * sky * sky + 1.4f * softbox;
}

float room (Vec3 r)
{
    static const float flat = roomRaw (viewDirection);
    return roomRaw (r) / flat;
}
}

Rgb shadeSurface (const Surface& s, Vec3 n)
{
    const float lambert = std::max (0.0f, dot (n, lightDirection)) / lightDirection.z;
    const float diffuse = 0.35f + 0.65f * lambert;
    const float nv = n.z;
    const Vec3 r { 2.0f * nv * n.x, 2.0f * nv * n.y, 2.0f * nv * n.z - 1.0f };
    const float env = room (r);
    // Glancing faces reflect more (Schlick's curve, relative to a face seen head-on), which
    // brightens the rims of glossy parts.
    const float fresnel = 1.0f + 9.0f * std::pow (1.0f - std::clamp (nv, 0.0f, 1.0f), 5.0f);
    // The softbox's own highlight only shows on faces turned toward it: a face looking straight
    // at the camera mirrors the camera side of the room, not the light.
    const float towardLight = std::max (0.0f, dot (n, halfway) - halfway.z) / (1.0f - halfway.z);
    const float highlight = s.finish.specular * std::pow (towardLight, s.finish.shininess);

    const Rgb& a = s.albedo;
    const float white = s.finish.gloss * env * fresnel + highlight;
    Rgb c = a * (s.finish.diffuse * diffuse) + Rgb { white, white, white };
    if (s.finish.metal > 0.0f)
    {
        // Coloured metal deepens toward bronze where it reflects little and pales where it
        // mirrors the light, as polished gold and brass do.
        const float depth = std::clamp (1.0f - env, 0.0f, 1.0f);
        const Rgb deep { std::pow (a.r, 1.0f + depth), std::pow (a.g, 1.0f + depth), std::pow (a.b, 1.0f + depth) };
        const float pale = std::max (0.0f, env - 1.0f) * 0.3f;
        c = c + (deep * env + (Rgb { 1.0f, 1.0f, 1.0f } - a) * pale) * s.finish.metal;
    }
    return c;
}

float roundedBoxDistance (float x, float y, juce::Rectangle<float> box, float corner)
{
    const float cx = box.getCentreX(), cy = box.getCentreY();
    const float hx = box.getWidth() * 0.5f - corner, hy = box.getHeight() * 0.5f - corner;
    const float qx = std::abs (x - cx) - hx, qy = std::abs (y - cy) - hy;
    const float ox = std::max (qx, 0.0f), oy = std::max (qy, 0.0f);
    return std::sqrt (ox * ox + oy * oy) + std::min (std::max (qx, qy), 0.0f) - corner;
}
}
