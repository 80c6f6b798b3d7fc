#pragma once

#include "PlateDrawing.h"
#include "Widget.h"

#include <vector>

namespace Kp
{
// The faceplate: the finish's plate picture with every printed word on it, rendered once per
// pixel size, scale and finish and blitted afterwards. Parent of all other widgets.
class Face : public Widget
{
public:
    explicit Face (Look& look);

    void setTexts (std::vector<PlateText> newTexts);
    const std::vector<PlateText>& getTexts() const noexcept { return texts; }
    // The rendered plate, for checks that it matches the display's pixels.
    const juce::Image& getCachedPlate() const noexcept { return cache; }

    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void drawPlate (juce::Graphics& g);

    std::vector<PlateText> texts;
    juce::Image cache;
    float cacheScale = 0.0f;
};

// The twelve printed texts of the faceplate, in drawing order. "@VER@" stands for the version.
std::vector<PlateText> makePlateTexts();

// The same texts with the version filled in.
std::vector<PlateText> makePlateTexts (const juce::String& version);
}
