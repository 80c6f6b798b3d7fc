#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// The pictures are painted in linear light on float buffers, so shading, shadows and glows
// add and multiply the way light does; JUCE only rasterises the outlines (into Fields).
namespace art
{
struct Rgb
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

inline Rgb operator+ (Rgb a, Rgb b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }
inline Rgb operator- (Rgb a, Rgb b) { return { a.r - b.r, a.g - b.g, a.b - b.b }; }
inline Rgb operator* (Rgb a, Rgb b) { return { a.r * b.r, a.g * b.g, a.b * b.b }; }
inline Rgb operator* (Rgb a, float k) { return { a.r * k, a.g * k, a.b * k }; }
inline Rgb mix (Rgb a, Rgb b, float t) { return a + (b - a) * t; }

float srgbToLinear (float v);
float linearToSrgb (float v);
// Linear colour of an ARGB or juce colour (alpha ignored).
Rgb linear (std::uint32_t argb);
// Linear colour from 8-bit sRGB components.
Rgb linear (int r, int g, int b);
float luminance (Rgb c);

// A single-channel float map over a rectangle of canvas pixels: coverage masks, shadow
// shapes, height or light fields. Reads outside the rectangle are zero.
struct Field
{
    Field() = default;
    explicit Field (juce::Rectangle<int> areaToCover);

    float* row (int y) { return values.data() + (size_t) (y - area.getY()) * (size_t) area.getWidth(); }
    const float* row (int y) const { return values.data() + (size_t) (y - area.getY()) * (size_t) area.getWidth(); }
    float at (int x, int y) const { return area.contains (x, y) ? row (y)[x - area.getX()] : 0.0f; }

    void blur (float sigma);
    void moveBy (int dx, int dy) { area.translate (dx, dy); }
    // Pixelwise product with another field (zero where that one has no values).
    void multiplyBy (const Field& other);
    // 1 - value everywhere inside the area.
    void invert();

    juce::Rectangle<int> area;
    std::vector<float> values;
};

// The antialiased coverage of a path given in canvas pixels, over its bounds grown by pad.
Field coverage (const juce::Path& path, int pad);
// Same, but over the given rectangle of canvas pixels.
Field coverage (const juce::Path& path, juce::Rectangle<int> area);

class Canvas
{
public:
    Canvas (int width, int height, Rgb fill = {});

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    juce::Rectangle<int> bounds() const { return { width, height }; }
    Rgb* row (int y) { return pixels.data() + (size_t) y * (size_t) width; }
    const Rgb* row (int y) const { return pixels.data() + (size_t) y * (size_t) width; }
    Rgb& at (int x, int y) { return row (y)[x]; }

    // Blends toward a colour by mask * opacity (paint laid on top).
    void paint (const Field& mask, Rgb colour, float opacity = 1.0f);
    // Multiplies the light by 1 - mask * opacity (shadows).
    void shade (const Field& mask, float opacity);
    // Adds light (glows, highlights, scratches catching the light).
    void addLight (const Field& mask, Rgb colour, float opacity = 1.0f);

    // Calls fn (x, y, Rgb&) for every pixel of the area that lies on the canvas.
    template <typename Fn>
    void forEach (juce::Rectangle<int> area, Fn&& fn)
    {
        area = area.getIntersection (bounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            Rgb* r = row (y);
            for (int x = area.getX(); x < area.getRight(); ++x)
                fn (x, y, r[x]);
        }
    }

    // Calls fn (x, y, maskValue, Rgb&) where the mask is non-zero.
    template <typename Fn>
    void forEachIn (const Field& mask, Fn&& fn)
    {
        const auto area = mask.area.getIntersection (bounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            Rgb* r = row (y);
            const float* m = mask.row (y);
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const float v = m[x - mask.area.getX()]; v > 0.0f)
                    fn (x, y, v, r[x]);
        }
    }

    // 8-bit sRGB image of the canvas.
    juce::Image toImage() const;

private:
    int width, height;
    std::vector<Rgb> pixels;
};
}
