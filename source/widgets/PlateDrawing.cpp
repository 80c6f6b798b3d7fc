#include "PlateDrawing.h"

namespace Kp
{
namespace
{
// Whether a cache of iw x ih pixels covers w x h units at pixel scale s when drawn one pixel
// per display pixel. Then the layer is drawn at exactly that scale and the blit is a plain
// copy; otherwise (a fractional size rounded down) it is stretched over the bounds.
bool coversAtPixelScale (int iw, int ih, float w, float h, float s) noexcept
{
    return (float) iw >= w * s - 0.001f && (float) ih >= h * s - 0.001f;
}
}

void drawCachedLayer (juce::Graphics& g, juce::Rectangle<int> bounds, bool opaque,
                      juce::Image& cache, float& cacheScale,
                      const std::function<void (juce::Graphics&)>& draw)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto w = (float) bounds.getWidth();
    const auto h = (float) bounds.getHeight();
    const int iw = juce::jmax (1, juce::roundToInt (w * s));
    const int ih = juce::jmax (1, juce::roundToInt (h * s));

    if (cache.isNull() || cache.getWidth() != iw || cache.getHeight() != ih || std::abs (s - cacheScale) > 0.001f)
    {
        cache = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, iw, ih, ! opaque, juce::NativeImageType());
        cacheScale = s;
        juce::Graphics layer (cache);
        if (coversAtPixelScale (iw, ih, w, h, s))
            layer.addTransform (juce::AffineTransform::scale (s));
        else
            layer.addTransform (juce::AffineTransform::scale ((float) iw / w, (float) ih / h));
        layer.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        draw (layer);
    }

    if (g.getClipBounds().isEmpty())
        return;

    const auto toBounds = coversAtPixelScale (iw, ih, w, h, cacheScale)
                              ? juce::AffineTransform::scale (1.0f / cacheScale)
                              : juce::AffineTransform::scale (w / (float) iw, h / (float) ih);
    g.drawImageTransformed (cache, toBounds.translated ((float) bounds.getX(), (float) bounds.getY()));
}

void drawLabel (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                float x, float baselineY, int justification, bool doubleStrike)
{
    const float width = fontcompat::stringWidth (font, text);
    if (justification == 1)
        x -= width * 0.5f;
    else if (justification == 2)
        x -= width;

    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, x, baselineY, 1.0e10f, false);
    glyphs.draw (g);

    if (doubleStrike)
    {
        juce::GlyphArrangement again;
        again.addCurtailedLineOfText (font, text, x + 0.35f, baselineY, 1.0e10f, false);
        again.draw (g);
    }
}

void drawPlateText (juce::Graphics& g, const Finish& finish, const PlateText& t, float alpha)
{
    juce::Graphics::ScopedSaveState saved (g);
    if (t.rotation != 0.0f)
        g.addTransform (juce::AffineTransform::rotation (t.rotation * 0.017453292f, t.x, t.y));

    const auto font = makeFont (t.fontKind, t.height, t.tracking);
    const auto print = [&] (juce::Colour colour, float baseline)
    {
        g.setColour (colour);
        drawLabel (g, t.text, font, t.x, baseline, t.justification, t.doubleStrike);
    };

    const juce::Colour black (0xFF000000), white (0xFFFFFFFF);
    if (finish.dark)
    {
        print (black.withAlpha (0.75f * alpha), t.y - 0.8f);
        print (white.withAlpha (0.1f * alpha), t.y + 0.8f);
    }
    else
    {
        print (white.withAlpha (0.7f * alpha), t.y + 0.9f);
        print (black.withAlpha (0.18f * alpha), t.y - 0.5f);
    }

    print (finish.colourForRole (t.colourRole).withMultipliedAlpha (alpha), t.y);
}
}
