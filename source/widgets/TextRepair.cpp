#include "TextRepair.h"

namespace Kp
{
juce::String repairText (const juce::String& text)
{
    bool anyHigh = false;
    juce::MemoryBlock bytes;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c >= 0x100)
            return text;
        anyHigh = anyHigh || c >= 0x80;
        const auto byte = (char) (unsigned char) c;
        bytes.append (&byte, 1);
    }

    if (! anyHigh)
        return text;

    const auto* data = static_cast<const char*> (bytes.getData());
    if (! juce::CharPointer_UTF8::isValidString (data, (int) bytes.getSize()))
        return text;

    return juce::String::fromUTF8 (data, (int) bytes.getSize());
}
}
