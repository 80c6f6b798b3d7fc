/*
 * Saves the state of a fresh processor after setting each listed parameter to a value in its real
 * units and turning the walnut property on, and returns the saved bytes.
 */
#pragma once

#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"

#include <utility>

// A processor state with every parameter off its default and the walnut finish chosen.
namespace StateFixtures
{
    inline constexpr std::pair<const char*, float> everyParameterChanged[] = {
        { "input", -3.5f }, { "drive", 7.25f }, { "warmth", 12.3f }, { "bias", 88.8f },
        { "mix", 61.0f }, { "output", 4.2f }, { "mode", 4.0f }, { "kel", 1.0f },
        { "kelauto", 0.0f }, { "dehiss", 22.2f }, { "revive", 77.7f }, { "limiter", 0.0f },
        { "truepeak", 1.0f }, { "match", 42.5f },
    };

    inline void setRealValue (KelvaneProcessor& p, const char* id, float realValue)
    {
        auto* param = p.parameters.getParameter (id);
        // The host-notifying setter takes a normalised value, so the real value is first mapped
        // into 0 to 1.
        param->setValueNotifyingHost (param->convertTo0to1 (realValue));
    }

    inline juce::MemoryBlock stateWithEveryParameterChanged()
    {
        KelvaneProcessor source;
        for (auto [id, value] : everyParameterChanged)
            setRealValue (source, id, value);
        // Walnut is a property of the state tree, not a parameter, so it is set on the tree
        // directly before saving.
        source.parameters.state.setProperty (StateProperty::walnut, true, nullptr);
        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }
}
