#include "RackPanel.h"

#include "widgets/PlateDrawing.h"

RackPanel::RackPanel()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, true);
}

void RackPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF0A0A0B));
    Kp::drawCachedLayer (g, getLocalBounds(), true, cache, cacheScale,
                         [this] (juce::Graphics& layer) { drawBackdrop (layer); });
}

void RackPanel::drawBackdrop (juce::Graphics& g)
{
    // A dark rack: a faint top-lit gradient with rail shadows at the top and bottom.
    const auto area = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF16151A), 0.0f, 0.0f,
                                             juce::Colour (0xFF0A0A0B), 0.0f, area.getBottom(), false));
    g.fillRect (area);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRect (area.withHeight (6.0f));
    g.fillRect (area.withTop (area.getBottom() - 6.0f));
}
