#pragma once

#include "Widget.h"

namespace Kp
{
// The small glass window beside the REFERENCE key: the reference's name on the upper line, its
// loudness and the match on the lower. The plate picture holds the glass; this draws the lit
// text, and repaints only when the text changes.
class ReferenceWindow : public Widget
{
public:
    explicit ReferenceWindow (Look& look);

    // dim: a placeholder rather than a reference's figures.
    void show (const juce::String& upper, const juce::String& lower, bool dim);
    const juce::String& upperLine() const noexcept { return upper; }
    const juce::String& lowerLine() const noexcept { return lower; }

    void paint (juce::Graphics& g) override;

private:
    juce::String upper, lower;
    bool dim = true;
};
}
