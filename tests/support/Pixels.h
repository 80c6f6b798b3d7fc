#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Small helpers for tests that look at rendered pixels.
namespace Pixels
{
    inline float luminance (juce::Colour c)
    {
        return 0.2126f * (float) c.getRed() + 0.7152f * (float) c.getGreen() + 0.0722f * (float) c.getBlue();
    }

    // Mean colour of the (2r+1) x (2r+1) pixels around (x, y).
    inline juce::Colour meanAround (const juce::Image& image, int x, int y, int r)
    {
        float sr = 0, sg = 0, sb = 0;
        int n = 0;
        for (int yy = y - r; yy <= y + r; ++yy)
            for (int xx = x - r; xx <= x + r; ++xx)
            {
                const auto c = image.getPixelAt (xx, yy);
                sr += c.getRed(); sg += c.getGreen(); sb += c.getBlue();
                ++n;
            }
        return juce::Colour ((juce::uint8) juce::roundToInt (sr / (float) n),
                             (juce::uint8) juce::roundToInt (sg / (float) n),
                             (juce::uint8) juce::roundToInt (sb / (float) n));
    }

    // Draws into a new image of the given design size at a pixel scale, over a background.
    inline juce::Image render (int width, int height, float scale, juce::Colour background,
                               const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                           juce::roundToInt ((float) height * scale), true);
        juce::Graphics g (image);
        g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        draw (g);
        return image;
    }

    // The component painted as a window would show it at the pixel scale.
    inline juce::Image paintComponent (juce::Component& c, float scale, juce::Colour background = juce::Colours::transparentBlack)
    {
        return render (c.getWidth(), c.getHeight(), scale, background,
                       [&] (juce::Graphics& g) { c.paintEntireComponent (g, false); });
    }

    inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& match)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += match (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    }
}
