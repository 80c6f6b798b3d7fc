#pragma once

#include "KxLookAndFeel.h"
#include "RackPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A generic rack frame for a plug-in window: its look-and-feel, tooltips, the scaled rack
// panel and a 33 ms tick. Subclasses lay out their faceplate in design coordinates inside
// `rack`; the frame magnifies it uniformly with the window.
class KxEditorBase : public juce::AudioProcessorEditor,
                     private juce::Timer
{
public:
    explicit KxEditorBase (juce::AudioProcessor& owner);
    ~KxEditorBase() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    float getScale() const noexcept { return scale; }

protected:
    // Called every 33 ms on the message thread.
    virtual void tick() {}

    // Sets the design size, makes the window host-resizable with a corner resizer between
    // minScale and 1.5 times that size at a fixed aspect ratio, and sizes it at 1.0.
    void setDesignSize (int width, int height);

    KxLookAndFeel lookAndFeel;
    RackPanel rack;
    juce::TooltipWindow tooltips;
    int baseWidth = 0, baseHeight = 0;
    float scale = 1.0f;
    float minScale = 1.0f;

    static constexpr float maxScale = 1.5f;

private:
    void timerCallback() override { tick(); }

    JUCE_DECLARE_NON_COPYABLE (KxEditorBase)
};
