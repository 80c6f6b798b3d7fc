#include "TubeWindow.h"
#include "PlateDrawing.h"

namespace Kp
{
namespace
{
juce::uint8 alphaByte (float a) noexcept
{
    return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, a) * 255.0f);
}
}

TubeWindow::TubeWindow (Look& l, juce::Image picture) : Widget (l), image (std::move (picture))
{
    setInterceptsMouseClicks (false, false);
    startTimer (33);
}

void TubeWindow::timerCallback()
{
    const float b = glow + (target - glow) * 0.18f;
    if (std::abs (b - glow) > 0.003f)
    {
        glow = b;
        repaint();
    }
}

juce::Rectangle<float> TubeWindow::pictureArea (float w, float h, int iw, int ih) noexcept
{
    float dh = 1.38f * h;
    float dw = dh * (float) iw / (float) ih;
    if (w > dw)
    {
        dw = w;
        dh = w * (float) ih / (float) iw;
    }
    return { w * 0.5f - dw * 0.5f, (h - dh) * 0.54f, dw, dh };
}

void TubeWindow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (getLocalBounds());
    drawCachedLayer (g, getLocalBounds(), true, scaled, scaledScale, [this, w, h] (juce::Graphics& layer) {
        layer.fillAll (juce::Colour (0xFF050403));
        if (image.isValid())
        {
            layer.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            layer.drawImage (image, pictureArea (w, h, image.getWidth(), image.getHeight()), juce::RectanglePlacement::stretchToFit);
        }
    });

    const float k = 0.55f * glow + 0.55f;
    if (k < 1.0f)
        g.fillAll (juce::Colours::black.withAlpha (alphaByte (1.0f - k)));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFFAA3C).withAlpha (alphaByte (glow * 0.32f)), w * 0.5f, h * 0.52f,
                                             juce::Colour (0x00FF7814), 0.0f, h, true));
    g.fillAll();

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x33), 0.0f, 0.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), w * 0.55f, h * 0.4f, false));
    g.fillAll();
}
}
