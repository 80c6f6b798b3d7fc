/*
 * Checks the plate drawing helpers on rendered pixels. drawCachedLayer keeps a cached image
 * together with the scale it was drawn at, and redraws only when the physical pixel size or the
 * scale changes. When the layer is transparent, the cache keeps its alpha and is blitted without
 * resampling. drawPlateText is measured for the emboss offsets of each finish, for justification
 * and rotation about its anchor, and for empty text, double strike and alpha.
 */
#include "../support/Pixels.h"
#include "widgets/PlateDrawing.h"

#include <gtest/gtest.h>

// cache and cacheScale live outside the lambda and persist across paints, as a component's members
// would. draws counts how often the layer callback actually ran.
TEST (CachedLayer, RendersOncePerPixelScaleAtThePhysicalPixelSize)
{
    juce::Image cache;
    float cacheScale = 0.0f;
    int draws = 0;
    juce::AffineTransform seenTransform;
    const auto paintAt = [&] (float scale) {
        Pixels::render (1040, 490, scale, juce::Colours::black, [&] (juce::Graphics& g) {
            Kp::drawCachedLayer (g, { 0, 0, 1040, 490 }, true, cache, cacheScale, [&] (juce::Graphics& layer) {
                ++draws;
                layer.fillAll (juce::Colours::red);
            });
        });
    };

    paintAt (1.5f);
    EXPECT_EQ (draws, 1);
    // The cache is sized in physical pixels: 1040 × 1.5 = 1560 and 490 × 1.5 = 735.
    EXPECT_EQ (cache.getWidth(), 1560);
    EXPECT_EQ (cache.getHeight(), 735);
    // The layer was drawn as opaque, so its cache has no alpha channel.
    EXPECT_FALSE (cache.hasAlphaChannel());
    EXPECT_FLOAT_EQ (cacheScale, 1.5f);

    paintAt (1.5f);
    // 1040 × 1.5004 = 1560.4 rounds to the same 1560-wide image, and the scale differs by less
    // than 0.001.
    paintAt (1.5004f);
    EXPECT_EQ (draws, 1);                   // same pixel size, scale within 0.001: reused

    paintAt (1.502f);
    EXPECT_EQ (draws, 2);                   // scale moved: drawn again
    // 1040 × 1.502 = 1562.08 gives a 1562-wide cache, so the layer is redrawn.
    EXPECT_EQ (cache.getWidth(), 1562);

    paintAt (1.0f);
    EXPECT_EQ (draws, 3);
    EXPECT_EQ (cache.getWidth(), 1040);
}

TEST (CachedLayer, TransparentLayersKeepTheirAlphaAndBlitToTheSamePicture)
{
    juce::Image cache;
    float cacheScale = 0.0f;
    const auto drawCircle = [] (juce::Graphics& g) {
        g.setColour (juce::Colours::white);
        g.fillEllipse (10.0f, 10.0f, 20.0f, 20.0f);
    };
    const auto cached = Pixels::render (40, 40, 2.0f, juce::Colours::black, [&] (juce::Graphics& g) {
        Kp::drawCachedLayer (g, { 0, 0, 40, 40 }, false, cache, cacheScale, drawCircle);
    });
    const auto direct = Pixels::render (40, 40, 2.0f, juce::Colours::black, drawCircle);

    EXPECT_TRUE (cache.hasAlphaChannel());
    // At scale 2 the cache is 80 × 80. Pixel (2, 2) lies outside the circle, so it must stay fully
    // transparent.
    EXPECT_EQ (cache.getPixelAt (2, 2).getAlpha(), 0);
    int worst = 0;
    // The cached picture is compared with the circle drawn straight onto the graphics, on the red
    // channel of every pixel.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            worst = std::max (worst, std::abs ((int) cached.getPixelAt (x, y).getRed() - (int) direct.getPixelAt (x, y).getRed()));
    EXPECT_LE (worst, 2);                   // a 1:1 blit, no resampling blur
}

namespace
{
    // Rows (at scale 10) where the emboss shadow, the face colour and the light edge begin and end.
    struct Extents { int darkTop = 1 << 30, faceTop = 1 << 30, faceBottom = -1, lightBottom = -1; };

    // Renders red ink on mid-grey at scale 10, so each logical pixel spans ten image rows. Each
    // pixel is then classified as face (strong red, little green), shadow (every channel below
    // 118) or light edge (every channel above 134). Only the grey 128 background falls in neither
    // band.
    Extents measureEmboss (bool darkFinish)
    {
        Kp::Finish finish;
        finish.dark = darkFinish;
        finish.ink = juce::Colour (0xFFFF0000);
        Kp::PlateText text;
        text.x = 10.0f;
        text.y = 30.0f;
        text.text = "HHHH";
        text.height = 20.0f;

        const juce::Colour grey (0xFF808080);
        const auto image = Pixels::render (80, 40, 10.0f, grey, [&] (juce::Graphics& g) {
            Kp::drawPlateText (g, finish, text, 1.0f);
        });

        // The sentinels 1 << 30 and -1 let the first match win each min and max. If faceBottom
        // stays -1, no face pixel was found at all.
        Extents e;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const int r = c.getRed(), gr = c.getGreen(), b = c.getBlue();
                if (r > 200 && gr < 60)
                {
                    e.faceTop = std::min (e.faceTop, y);
                    e.faceBottom = std::max (e.faceBottom, y);
                }
                else if (r < 118 && gr < 118 && b < 118)
                    e.darkTop = std::min (e.darkTop, y);
                else if (r > 134 && gr > 134 && b > 134)
                    e.lightBottom = std::max (e.lightBottom, y);
            }
        return e;
    }
}

TEST (PlateText, EmbossSuitsTheFinishMeasuredOnRenderedPixels)
{
    struct Row { bool dark; float shadowAbove, lightBelow; };
    // Gold: shadow 0.8 px above, faint light 0.8 px below. Walnut: light 0.9 px below, faint shadow 0.5 px above.
    const Row rows[] { { true, 0.8f, 0.8f }, { false, 0.5f, 0.9f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.dark ? "gold" : "walnut");
        const auto e = measureEmboss (row.dark);
        ASSERT_GE (e.faceBottom, 0);
        // Dividing the row distances by 10 turns image rows back into logical pixels, which are
        // compared with each finish's offset.
        EXPECT_NEAR ((e.faceTop - e.darkTop) / 10.0f, row.shadowAbove, 0.15f);
        EXPECT_NEAR ((e.lightBottom - e.faceBottom) / 10.0f, row.lightBelow, 0.15f);
    }
}

TEST (PlateText, JustificationRotationAndEmptyText)
{
    Kp::Finish finish;
    finish.ink = juce::Colours::white;
    // inkBox returns the bounding box of every pixel whose red channel exceeds 60. It stays empty
    // when nothing is drawn.
    const auto inkBox = [&] (Kp::PlateText t) {
        const auto image = Pixels::render (200, 200, 1.0f, juce::Colours::black,
                                           [&] (juce::Graphics& g) { Kp::drawPlateText (g, finish, t, 1.0f); });
        juce::Rectangle<int> box;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (image.getPixelAt (x, y).getRed() > 60)
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
        return box;
    };
    // Justification 0, 1 and 2 place the text left, centred and right of the anchor at (100, 100).
    // Tracking 2 widens the text.
    const auto text = [] (int justification, float rotation, juce::String words = "KELVANE") {
        Kp::PlateText t;
        t.x = 100.0f; t.y = 100.0f; t.text = words; t.height = 12.0f;
        t.justification = justification; t.rotation = rotation; t.tracking = 2.0f;
        return t;
    };

    const auto left = inkBox (text (0, 0)), centred = inkBox (text (1, 0)), right = inkBox (text (2, 0));
    EXPECT_NEAR (left.getX(), 100, 2);
    EXPECT_NEAR (centred.getCentreX(), 100, 3);
    EXPECT_LE (right.getRight(), 101);
    EXPECT_LT (left.getBottom(), 102);      // sits on its baseline

    // -90 degrees reads bottom to top: a left-justified text runs up from its anchor;
    // +90 reads top to bottom and runs down.
    const auto up = inkBox (text (0, -90.0f)), down = inkBox (text (0, 90.0f));
    EXPECT_GT (up.getHeight(), 30);
    EXPECT_LE (up.getBottom(), 101);
    EXPECT_GE (down.getY(), 99);
    EXPECT_GT (down.getHeight(), 30);
    const auto upCentred = inkBox (text (1, -90.0f));
    EXPECT_NEAR (upCentred.getCentreY(), 100, 3);

    // Empty text draws nothing, so the box stays empty.
    EXPECT_TRUE (inkBox (text (1, 0, {})).isEmpty());
}

TEST (PlateText, DoubleStrikeThickensAndAlphaFades)
{
    Kp::Finish finish;
    finish.ink = juce::Colours::white;
    // The result is the summed red of the whole image, used as a measure of how much ink was laid
    // down.
    const auto inkOf = [&] (bool doubleStrike, float alpha) {
        Kp::PlateText t;
        t.x = 10.0f; t.y = 30.0f; t.text = "LEGEND"; t.height = 10.0f; t.doubleStrike = doubleStrike;
        const auto image = Pixels::render (120, 40, 2.0f, juce::Colours::black,
                                           [&] (juce::Graphics& g) { Kp::drawPlateText (g, finish, t, alpha); });
        float sum = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getRed();
        return sum;
    };
    const float single = inkOf (false, 1.0f);
    EXPECT_GT (inkOf (true, 1.0f), single * 1.1f);
    // Alpha scales the ink linearly: alpha 0.38 gives about 0.38 of the full ink, and alpha 0
    // gives exactly none.
    EXPECT_NEAR (inkOf (false, 0.38f) / single, 0.38f, 0.06f);
    EXPECT_EQ (inkOf (false, 0.0f), 0.0f);
}
