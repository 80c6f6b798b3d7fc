#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The container that carries the editor's scale transform: an opaque dark rack backdrop whose
// children are laid out in design coordinates.
class RackPanel : public juce::Component
{
public:
    RackPanel();

    void paint (juce::Graphics& g) override;

private:
    void drawBackdrop (juce::Graphics& g);

    juce::Image cache;
    float cacheScale = 0.0f;
};
