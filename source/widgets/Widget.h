#pragma once

#include "Look.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Kp
{
// Base of every faceplate widget: holds the shared look and repaints when its finish changes.
// Widgets that cache layers override changeListenerCallback to drop them first.
class Widget : public juce::Component,
               public juce::SettableTooltipClient,
               public juce::ChangeListener
{
public:
    explicit Widget (Look& look);
    ~Widget() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

protected:
    Look* look;

private:
    JUCE_DECLARE_NON_COPYABLE (Widget)
};
}
