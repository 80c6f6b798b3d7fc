#include "Materials.h"
#include "Blur.h"
#include "Noise.h"

#include <cmath>
#include <vector>

namespace art
{
namespace
{
// Adds white noise smeared by sigma along x, scaled to the given RMS amplitude.
void addStreaks (std::vector<float>& sum, int w, int h, float sigma, float amplitude, std::uint32_t seed)
{
    std::vector<float> layer ((size_t) w * (size_t) h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            layer[(size_t) y * (size_t) w + (size_t) x] = hashSigned (x, y, seed);
    smearRows (layer.data(), w, h, sigma);
    double energy = 0.0;
    for (float v : layer)
        energy += (double) v * v;
    const float gain = amplitude / (float) std::sqrt (energy / (double) layer.size() + 1e-12);
    for (size_t i = 0; i < layer.size(); ++i)
        sum[i] += layer[i] * gain;
}
}

void brushedMetal (Canvas& canvas, juce::Rectangle<int> area, Rgb base, std::uint32_t seed, bool vertical)
{
    area = area.getIntersection (canvas.bounds());
    // Streaks are made along x; a vertical brush simply swaps the axes of the buffer.
    const int w = vertical ? area.getHeight() : area.getWidth();
    const int h = vertical ? area.getWidth() : area.getHeight();
    std::vector<float> streaks ((size_t) w * (size_t) h, 0.0f);
    addStreaks (streaks, w, h, 260.0f, 0.03f, seed);
    addStreaks (streaks, w, h, 40.0f, 0.025f, seed + 1);
    addStreaks (streaks, w, h, 5.0f, 0.015f, seed + 2);
    // A hair of blur across the grain so neighbouring lines are not perfectly independent.
    boxBlurColumns (streaks.data(), w, h, 1);

    // Brushed metal spreads the light across the grain: broad soft bands of sheen that run
    // across the brushing.
    std::vector<float> sheen ((size_t) w);
    for (int i = 0; i < w; ++i)
        sheen[(size_t) i] = 1.0f + 0.045f * fbm ((float) i * 0.0016f, 0.5f, 2, seed + 9);

    canvas.forEach (area, [&] (int x, int y, Rgb& p)
    {
        const int u = x - area.getX(), v = y - area.getY();
        const float s = vertical ? streaks[(size_t) u * (size_t) w + (size_t) v]
                                 : streaks[(size_t) v * (size_t) w + (size_t) u];
        p = base * ((1.0f + s) * sheen[(size_t) (vertical ? v : u)]);
    });
}

void scratchedBlack (Canvas& canvas, juce::Rectangle<int> area, Rgb base, std::uint32_t seed)
{
    area = area.getIntersection (canvas.bounds());
    const int w = area.getWidth(), h = area.getHeight();

    // Grain: per-pixel noise softened a little so it reads as a surface, not as sensor noise.
    std::vector<float> grain ((size_t) w * (size_t) h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grain[(size_t) y * (size_t) w + (size_t) x] = hashSigned (x, y, seed);
    gaussianBlur (grain.data(), w, h, 0.8f);

    const float W = (float) canvas.getWidth(), H = (float) canvas.getHeight();
    canvas.forEach (area, [&] (int x, int y, Rgb& p)
    {
        const float g = grain[(size_t) (y - area.getY()) * (size_t) w + (size_t) (x - area.getX())];
        // Faint sheen across the plate on the diagonal from the top left.
        const float d = ((float) x / W * 0.8f + (float) y / H * 0.6f);
        const float sheen = 1.0f + 0.22f * std::exp (-std::pow ((d - 0.45f) / 0.28f, 2.0f));
        p = base * (sheen * (1.0f + 0.35f * g));
    });

    // Scratches: antialiased hairlines into a mask, then added as light they catch.
    juce::Image mask (juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (mask);
        Random random (seed * 7u + 3u);
        const int count = w * h / 900;
        for (int i = 0; i < count; ++i)
        {
            const float x = random.range (0.0f, (float) w), y = random.range (0.0f, (float) h);
            const bool stray = random.uniform() < 0.3f;
            const float angle = stray ? random.range (0.0f, juce::MathConstants<float>::pi)
                                      : -0.18f + random.range (-0.22f, 0.22f);
            const float length = std::pow (random.uniform(), 2.0f) * 160.0f + 8.0f;
            const bool bright = random.uniform() < 0.03f;
            const float alpha = bright ? random.range (0.12f, 0.3f) : random.range (0.02f, 0.08f);
            const float thickness = random.range (0.5f, 1.0f);
            // A slight curve, as a scratch from a moving hand has.
            const float bend = random.range (-0.08f, 0.08f) * length;
            const float dx = std::cos (angle) * length * 0.5f, dy = std::sin (angle) * length * 0.5f;
            juce::Path p;
            p.startNewSubPath (x - dx, y - dy);
            p.quadraticTo (x - dy * bend / length, y + dx * bend / length, x + dx, y + dy);
            g.setColour (juce::Colours::white.withAlpha (alpha));
            g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
    const Rgb scratchLight = linear (150, 148, 142);
    for (int y = 0; y < h; ++y)
    {
        const auto* m = data.getLinePointer (y);
        Rgb* row = canvas.row (area.getY() + y) + area.getX();
        for (int x = 0; x < w; ++x)
            if (m[x] != 0)
                row[x] = row[x] + scratchLight * ((float) m[x] * (1.0f / 255.0f) * 0.35f);
    }
}

Rgb walnutAt (float x, float y, std::uint32_t seed)
{
    // Growth rings run down the cheek; a slow warp makes them meander and a faster one adds
    // the ripple of the figure.
    const float warp = 4.0f * fbm (x * 0.006f, y * 0.0007f, 4, seed)
                     + 0.6f * fbm (x * 0.03f, y * 0.005f, 3, seed + 11);
    const float t = x * 0.08f + warp;
    const float ring = t - std::floor (t);
    // Late wood: a dark, fairly sharp band in each ring.
    const float late = smoothstep (0.5f, 0.75f, ring) * (1.0f - smoothstep (0.85f, 1.0f, ring));
    // Broad darker patches of figure.
    const float figure = smoothstep (0.0f, 0.6f, fbm (x * 0.01f, y * 0.002f, 3, seed + 23));
    // Pores: short dark dashes along the grain.
    const float pore = hash01 ((int) x, (int) std::floor (y / 16.0f), seed + 31) > 0.965f ? 0.3f : 0.0f;

    const Rgb tan = linear (132, 88, 54), mid = linear (94, 60, 36), dark = linear (48, 29, 18);
    Rgb c = mix (tan, mid, 0.5f + 0.5f * fbm (x * 0.05f, y * 0.01f, 2, seed + 41));
    c = mix (c, dark, 0.7f * late);
    c = mix (c, dark, 0.4f * figure);
    return c * (1.0f - pore);
}

void dust (Canvas& canvas, int count, Rgb colour, std::uint32_t seed, const std::function<bool (float, float)>& keepClear)
{
    Random random (seed);
    for (int i = 0; i < count; ++i)
    {
        const float x = random.range (0.0f, (float) canvas.getWidth()), y = random.range (0.0f, (float) canvas.getHeight());
        if (keepClear (x, y))
            continue;
        const float r = 0.5f + 1.6f * std::pow (random.uniform(), 3.0f);
        const float strength = random.range (0.15f, 0.5f);
        juce::Path speck;
        // Specks and the odd short fibre.
        if (random.uniform() < 0.05f)
        {
            const float a = random.range (0.0f, juce::MathConstants<float>::twoPi), len = random.range (6.0f, 20.0f);
            speck.startNewSubPath (x, y);
            speck.quadraticTo (x + std::cos (a + 0.15f) * len * 0.5f, y + std::sin (a + 0.15f) * len * 0.5f,
                               x + std::cos (a) * len, y + std::sin (a) * len);
            speck = [&] { juce::Path stroked; juce::PathStrokeType (0.7f).createStrokedPath (stroked, speck); return stroked; }();
        }
        else
        {
            speck.addEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
        }
        auto mask = coverage (speck, 3);
        mask.blur (0.6f);
        canvas.paint (mask, colour, strength);
    }
}

Rgb aluminiumColour() { return linear (184, 187, 189); }
Rgb blackPanelColour() { return linear (19, 19, 21); }
Rgb goldColour() { return linear (204, 160, 82); }
Rgb steelColour() { return linear (170, 172, 175); }

Finish plasticFinish() { return { 1.0f, 0.0f, 0.012f, 0.8f, 6.0f }; }
Finish anodisedFinish() { return { 0.9f, 0.0f, 0.015f, 0.15f, 2.0f }; }
Finish goldFinish() { return { 0.1f, 0.9f, 0.0f, 0.35f, 3.0f }; }
Finish steelFinish() { return { 0.2f, 0.8f, 0.0f, 0.6f, 4.0f }; }
Finish satinWoodFinish() { return { 1.0f, 0.0f, 0.012f, 0.06f, 1.5f }; }
Finish aluminiumFinish() { return { 0.3f, 0.7f, 0.0f, 0.25f, 2.0f }; }
}
