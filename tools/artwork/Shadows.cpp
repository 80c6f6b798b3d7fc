/*
 * Shared shadow helpers for the parts. castShadow shades a blurred copy of a shape moved down and
 * right. innerShadow darkens an opening's floor where the surrounding walls, moved the same way,
 * overhang it.
 */
#include "Parts.h"

namespace art
{
juce::Rectangle<float> toCanvas (Kp::layout::Box box)
{
    return juce::Rectangle<float> ((float) box.x, (float) box.y, (float) box.w, (float) box.h) * artScale;
}

void castShadow (Canvas& canvas, const juce::Path& shape, float offset, float softness, float strength)
{
    juce::Path moved (shape);
    // The horizontal shift is 0.55 of the vertical one, so shadows fall down and a little right,
    // away from a light above and left.
    moved.applyTransform (juce::AffineTransform::translation (offset * 0.55f, offset));
    auto field = coverage (moved, (int) (softness * 3.0f) + 2);
    field.blur (softness);
    canvas.shade (field, strength);
}

void innerShadow (Canvas& canvas, const juce::Path& opening, float offset, float softness, float strength)
{
    const auto area = opening.getBounds().getSmallestIntegerContainer();
    const auto padded = area.expanded ((int) (softness * 3.0f + offset) + 2);
    // The walls are everything outside the opening; shifted down-right they reach over the
    // floor along the top and left edges.
    juce::Path walls (opening);
    walls.applyTransform (juce::AffineTransform::translation (offset * 0.55f, offset));
    auto shadow = coverage (walls, padded);
    shadow.invert();
    shadow.blur (softness);
    // Multiplying by the opening's own coverage keeps the darkening inside the opening.
    shadow.multiplyBy (coverage (opening, area.expanded (1)));
    canvas.shade (shadow, strength);
}
}
