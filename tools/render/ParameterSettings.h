#pragma once

#include "plugin/KelvaneProcessor.h"

// Applies "id=value" settings in each parameter's own units: dB, percent, 0…10, a mode name
// (any case) or index, on/off for switches. Returns an error naming the id and its range,
// or an empty string.
juce::String applyParameterSetting (KelvaneProcessor& processor, const juce::String& id, const juce::String& value);
