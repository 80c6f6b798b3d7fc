#pragma once

#include "mastering/ReferenceFingerprint.h"

#include <juce_core/juce_core.h>

#include <optional>

// Reads a reference song from a file and takes its fingerprint. Slow (a few hundred ms for a
// song): never on the audio thread.
namespace ReferenceLoader
{
    // Longer files are refused rather than read whole into memory.
    constexpr double longestMinutes = 20.0;

    struct Outcome
    {
        std::optional<ReferenceFingerprint> fingerprint;
        juce::String problem;   // why there is none, as the readout says it
    };

    // songChannels: the plug-in's channels; a mono reference for a stereo song is refused.
    Outcome load (const juce::File& file, int songChannels);

    // The files the chooser offers and a drop accepts.
    juce::String fileWildcard();
    bool isReadable (const juce::File& file);
}
