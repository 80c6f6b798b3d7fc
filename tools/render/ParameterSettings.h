#pragma once

#include "engine/KelvaneProcessor.h"

#include <optional>
#include <utility>

// Applies "id=value" settings in each parameter's own units: dB, percent, 0…10, a mode name
// (any case) or index, on/off for switches. Returns an error naming the id and its range,
// or an empty string.
// Splits a --set argument "id=value" into its trimmed id and value; without "=" returns
// nullopt and sets error.
std::optional<std::pair<juce::String, juce::String>> splitSetting (const juce::String& argument, juce::String& error);

juce::String applyParameterSetting (KelvaneProcessor& processor, const juce::String& id, const juce::String& value);
