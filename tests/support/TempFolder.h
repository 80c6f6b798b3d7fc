#pragma once

#include <juce_core/juce_core.h>

// A new, empty folder under the temporary directory whose name no other test process can
// pick at the same moment (CTest runs tests in parallel processes).
inline juce::File makeTempFolder (const juce::String& prefix)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-" + juce::Uuid().toString());
    folder.createDirectory();
    return folder;
}
