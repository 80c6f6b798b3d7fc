#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The saved state is JUCE's binary XML block ("VC2!", length, UTF-8 XML, zero byte)
// holding the parameter tree and the `walnut` property.
namespace SavedState
{
    void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

    struct Outcome
    {
        bool read = false;               // the block replaced the state
        bool referenceRefused = false;   // it held a reference line that was damaged or out of bounds
    };

    // Replaces the parameter tree with a readable block; anything unreadable changes nothing.
    // Parameter entries whose value is not a finite number keep the parameter's current
    // value and values outside a parameter's range are clamped to it, so a
    // damaged project can never put NaN or an out-of-range value into the audio path.
    // A reference's line is kept only when it reads back exactly; otherwise it is left out whole.
    Outcome read (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);

    // Exposed for tests: the repair applied to a parsed tree before it replaces the state.
    void sanitise (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);
}
