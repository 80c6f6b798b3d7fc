#pragma once

#include <juce_core/juce_core.h>

namespace Kp
{
// Undoes text that was encoded to UTF-8 twice ("Ã©" for "é"): when every character is below
// U+0100, at least one is U+0080 or above and the characters read as bytes form valid UTF-8,
// returns that decoding. Any other text comes back unchanged.
juce::String repairText (const juce::String& text);
}
