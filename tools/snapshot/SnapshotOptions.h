#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// The command line of kelvane-snapshot.
struct SnapshotOptions
{
    juce::File output;
    float scale = 1.0f;
    bool walnut = false;
    bool finishGiven = false;
    std::vector<std::pair<juce::String, juce::String>> settings; // --set id=value, in order
    juce::String play;           // "demo" or an audio file; empty: no audio
    double at = -1.0;            // seconds into the audio; negative: its end
    juce::String feed;           // update feed file or local URL; empty: no offer
    bool openUpdateCard = false;
    bool printMeters = false;    // the loudness readout's figures to standard output
    bool compare = false;        // COMPARE lit while the audio plays
    juce::File reference;        // a reference song, taken as the REFERENCE key takes one
    bool help = false;

    // Parses the arguments after the program name; on failure returns nullopt and sets error.
    static std::optional<SnapshotOptions> parse (const juce::StringArray& args, juce::String& error);

    static juce::String usage();
};
