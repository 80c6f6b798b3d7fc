#pragma once

#include <juce_core/juce_core.h>

namespace qvupdate
{
    // "v1.4.2" -> [1, 4, 2]; pieces without a leading digit count as 0.
    juce::Array<int> parseVersion (const juce::String& version);

    // -1, 0 or +1; missing trailing pieces count as 0.
    int compareVersions (const juce::String& a, const juce::String& b);
}
