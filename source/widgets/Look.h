#pragma once

#include "Fonts.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

namespace Kp
{
// One faceplate finish: the plate picture and the colours printed and drawn on it.
struct Finish
{
    juce::Image plate;
    bool dark = true;                                 // emboss recipe for printed text
    juce::Colour ink { 0x00000000 };                  // title and knob names
    juce::Colour legend { 0x00000000 };               // small printed legends
    juce::Colour heading { 0x00000000 };              // section headings, the read-out
    juce::Colour dial { 0x00000000 };                 // knob scales
    juce::Colour accent { 0x00000000 };               // knob value arc and hover ring
    juce::Colour pointerDark { 0xFF14120F };          // pointer on light caps
    juce::Colour pointerLight { 0xFFF6ECD8 };         // pointer on dark caps

    // Colour roles of printed texts: 0 ink, 1 legend, 2 heading, 3 dial, 4 accent; others ink.
    juce::Colour colourForRole (int role) const noexcept;
};

// The walnut-and-aluminium finish, or the black-and-gold one, with its picture (a null
// picture when it cannot be decoded).
Finish makeFinish (bool walnut);

// The finish every widget of one editor reads at paint time. Changing it broadcasts
// asynchronously, so widgets hear of it on a later turn of the message loop.
class Look : public juce::ChangeBroadcaster
{
public:
    Look() = default;
    ~Look() override = default;

    void setFinish (Finish f);
    const Finish& finish() const noexcept { return current; }

private:
    Finish current;
    // Keeps the typefaces alive while an editor is open.
    juce::SharedResourcePointer<Typefaces> typefaces;

    JUCE_DECLARE_NON_COPYABLE (Look)
};
}
