#pragma once

#include <juce_core/juce_core.h>

// The user's update settings in state.json: whether checks are allowed, skipped versions.
namespace qvupdate
{
    juce::var loadState();                 // an object, empty when missing or unreadable
    bool updatesEnabled();                 // "enabled", true when absent
    bool isSkipped (const juce::String& productId, const juce::String& version);
    void skipVersion (const juce::String& productId, const juce::String& version);
}
