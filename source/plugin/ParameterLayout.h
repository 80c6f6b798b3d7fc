#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The twelve automatable parameters, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createKelvaneParameterLayout();

// Names of the target modes, in the order of the `mode` choice (index 0 … 5).
juce::StringArray targetModeChoiceNames();
