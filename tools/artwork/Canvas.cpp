/*
 * Converts between 8-bit sRGB and linear light, rasterises JUCE paths into Fields, and applies
 * Field masks to a Canvas as paint, shade or added light. It then encodes the canvas back to an
 * 8-bit JUCE image. Both conversion tables are built once on first use: 256 decoded values, and
 * 65537 encoded codes indexed by the quantised linear value. Fields cover only their own
 * rectangle, so coverage pads the path bounds to leave room for later blurs.
 */
#include "Canvas.h"
#include "Blur.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace art
{
namespace
{
constexpr int encodeSteps = 65536;

const std::array<float, 256>& decodeTable()
{
    static const auto table = []
    {
        std::array<float, 256> t {};
        for (int i = 0; i < 256; ++i)
            t[(size_t) i] = srgbToLinear ((float) i / 255.0f);
        return t;
    }();
    return table;
}

// Fine enough that the darkest codes survive a round trip through linear light.
const std::vector<std::uint8_t>& encodeTable()
{
    static const auto table = []
    {
        std::vector<std::uint8_t> t ((size_t) encodeSteps + 1);
        for (int i = 0; i <= encodeSteps; ++i)
            t[(size_t) i] = (std::uint8_t) std::lround (255.0f * linearToSrgb ((float) i / (float) encodeSteps));
        return t;
    }();
    return table;
}

std::uint8_t encode (float v, const std::vector<std::uint8_t>& table)
{
    // Clamping keeps added light above 1, and negative values, inside the table; adding 0.5 before
    // truncation rounds, so 0.5 maps to index 32768.
    return table[(size_t) (std::clamp (v, 0.0f, 1.0f) * (float) encodeSteps + 0.5f)];
}
}

float srgbToLinear (float v)
{
    // Piecewise sRGB transfer curve: a linear toe below 0.04045 and a 2.4 power above it; code 128
    // gives about 0.216.
    return v <= 0.04045f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb (float v)
{
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow (v, 1.0f / 2.4f) - 0.055f;
}

Rgb linear (std::uint32_t argb)
{
    return linear ((int) ((argb >> 16) & 0xff), (int) ((argb >> 8) & 0xff), (int) (argb & 0xff));
}

Rgb linear (int r, int g, int b)
{
    const auto& t = decodeTable();
    // The components are table indices and must lie in 0 to 255.
    return { t[(size_t) r], t[(size_t) g], t[(size_t) b] };
}

float luminance (Rgb c)
{
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

Field::Field (juce::Rectangle<int> areaToCover)
    : area (areaToCover), values ((size_t) std::max (0, areaToCover.getWidth() * areaToCover.getHeight()), 0.0f)
{
}

void Field::blur (float sigma)
{
    // The blur clamps at the field's own edges, so nothing spreads beyond its area; callers pad
    // the area to leave room.
    gaussianBlur (values.data(), area.getWidth(), area.getHeight(), sigma);
}

void Field::multiplyBy (const Field& other)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        float* r = row (y);
        for (int x = area.getX(); x < area.getRight(); ++x)
            r[x - area.getX()] *= other.at (x, y);
    }
}

void Field::invert()
{
    for (auto& v : values)
        v = 1.0f - v;
}

Field coverage (const juce::Path& path, int pad)
{
    return coverage (path, path.getBounds().getSmallestIntegerContainer().expanded (pad));
}

Field coverage (const juce::Path& path, juce::Rectangle<int> area)
{
    Field field (area);
    // The mask is cleared to zero so that only the filled path has coverage.
    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        // Shifts canvas coordinates so that the area's top left lands on the mask's origin.
        g.fillPath (path, juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    }
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* src = data.getLinePointer (y);
        float* dst = field.row (area.getY() + y);
        for (int x = 0; x < area.getWidth(); ++x)
            dst[x] = (float) src[x * data.pixelStride] * (1.0f / 255.0f);
    }
    return field;
}

Canvas::Canvas (int w, int h, Rgb fill)
    : width (w), height (h), pixels ((size_t) w * (size_t) h, fill)
{
}

void Canvas::paint (const Field& mask, Rgb colour, float opacity)
{
    // The min stops a strong mask from overshooting the colour: m 0.5 at opacity 3 blends fully
    // rather than 1.5 times.
    forEachIn (mask, [&] (int, int, float m, Rgb& p) { p = mix (p, colour, std::min (1.0f, m * opacity)); });
}

void Canvas::shade (const Field& mask, float opacity)
{
    // Clamped at zero so that heavy shadows black the pixel out instead of turning it negative.
    forEachIn (mask, [&] (int, int, float m, Rgb& p) { p = p * std::max (0.0f, 1.0f - m * opacity); });
}

void Canvas::addLight (const Field& mask, Rgb colour, float opacity)
{
    forEachIn (mask, [&] (int, int, float m, Rgb& p) { p = p + colour * (m * opacity); });
}

juce::Image Canvas::toImage() const
{
    const auto& table = encodeTable();
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const Rgb* src = row (y);
        for (int x = 0; x < width; ++x)
        {
            auto* p = reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y));
            p->setARGB (255, encode (src[x].r, table), encode (src[x].g, table), encode (src[x].b, table));
        }
    }
    return image;
}
}
