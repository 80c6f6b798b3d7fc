/*
 * Sets up the scaled rack frame: the constructor installs the look-and-feel, shows the rack and
 * starts the 33 ms tick, and resized magnifies the rack's design-size bounds by the window's
 * width. Until setDesignSize gives a nonzero design size, resized leaves the rack alone.
 */
#include "KxEditorBase.h"

KxEditorBase::KxEditorBase (juce::AudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      tooltips (this, 600)
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);
    addAndMakeVisible (rack);
    startTimer (33);
}

KxEditorBase::~KxEditorBase()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void KxEditorBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF191613));
}

void KxEditorBase::resized()
{
    if (baseWidth <= 0 || baseHeight <= 0)
        return;

    // Width alone sets the scale, clamped between the limits. A design width of 800 in a 1000-wide
    // window gives 1.25.
    scale = juce::jlimit (minScale, maxScale, (float) getWidth() / (float) baseWidth);
    rack.setTransform ({});
    rack.setBounds (0, 0, baseWidth, baseHeight);
    rack.setTransform (juce::AffineTransform::scale (scale, scale));
}

void KxEditorBase::setDesignSize (int width, int height)
{
    baseWidth = width;
    baseHeight = height;
    setResizable (true, true);
    setResizeLimits (juce::roundToInt ((float) width * minScale), juce::roundToInt ((float) height * minScale),
                     juce::roundToInt ((float) width * maxScale), juce::roundToInt ((float) height * maxScale));
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio ((double) width / (double) height);
    setSize (width, height);
}
