/*
 * Draws a slotted screw head at a layout position. A blurred dark ring for the countersink and the
 * head's cast shadow are shaded in first, then the head is rendered as a relief: a low dome cut by
 * a groove along slotAngle. The soft slot mask is shared by height and surface, so the groove's
 * walls take light from the relief normals while its floor is darkened through the albedo.
 */
#include "Parts.h"

#include <cmath>

namespace art
{
void drawScrew (Canvas& canvas, Kp::layout::Box centre, float slotAngle, const Look& look)
{
    // Layout units are scaled by artScale into canvas pixels, and the screw radius with them.
    const float cx = (float) centre.x * artScale, cy = (float) centre.y * artScale;
    const float radius = Kp::layout::screwRadius * artScale;
    juce::Path head;
    head.addEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);

    // The countersink shows as a dark ring round the head, then the head's own shadow.
    juce::Path hole;
    hole.addEllipse (cx - radius - 2.0f, cy - radius - 2.0f, 2.0f * radius + 4.0f, 2.0f * radius + 4.0f);
    auto ring = coverage (hole, 4);
    ring.blur (1.2f);
    canvas.shade (ring, 0.55f);
    castShadow (canvas, head, 0.18f * radius, 0.16f * radius, 0.45f * look.shadowStrength);

    const float ux = std::cos (slotAngle), uy = std::sin (slotAngle);
    const float halfSlot = 0.15f * radius, slotDepth = 0.4f * radius;
    // across is the distance from the slot's centre line through (cx, cy) along (ux, uy). The
    // reversed smoothstep edges give 1 inside the slot and 0 outside. For radius 10, halfSlot is
    // 1.5, so the mask is full within 1.0 pixels of the line and gone beyond 2.5.
    auto slotAmount = [=] (float x, float y)
    {
        const float across = std::abs (-(x - cx) * uy + (y - cy) * ux);
        return smoothstep (halfSlot + 1.0f, halfSlot - 0.5f, across);
    };
    auto height = [=] (float x, float y)
    {
        const float r = std::hypot (x - cx, y - cy) / radius;
        if (r >= 1.0f)
            return 0.0f;
        // A low dome with a rounded rim.
        const float dome = 0.28f * radius * std::sqrt (1.0f - r * r) + 0.1f * radius * (1.0f - r * r);
        return dome - slotDepth * slotAmount (x, y);
    };
    auto surface = [=] (float x, float y)
    {
        Surface s;
        // The half-pixel offset antialiases the outline over about one pixel at the head's rim.
        s.cover = std::clamp (radius - std::hypot (x - cx, y - cy) + 0.5f, 0.0f, 1.0f);
        // The slot's floor sees little of the room.
        s.albedo = look.screw * (1.0f - 0.93f * slotAmount (x, y));
        s.finish = look.screwFinish;
        return s;
    };
    renderRelief (canvas, head.getBounds().getSmallestIntegerContainer().expanded (2), height, surface);
}
}
