#pragma once

#include "AudioFileWriter.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// The command line of kelvane-render.
struct RenderOptions
{
    juce::File input, output;
    bool demo = false;
    std::vector<std::pair<juce::String, juce::String>> settings;   // --set id=value, in order
    int blockSize = 512;
    bool jsonReport = false;
    DeliveryFormat format;     // --bits, --dither (--float is --bits 32f)
    double rate = 0.0;         // --rate: convert before mastering; 0 keeps the input's
    bool codecCheck = false;   // --codec-check
    juce::File plot;           // --plot FILE.png: a picture of the master
    juce::File plotFolder;     // --plot-dir DIR: album mode, one picture per song and the album's
    bool singlePass = false;   // with KEL AI on: master while listening, without a listening pass first
    juce::File compareFile;    // --compare-file: the original, aligned and level-matched to the master
    juce::File reference;      // --reference: a song whose loudness, balance and width to master toward
    std::optional<double> targetLufs;   // --target-lufs: render again until the output is this loud
    bool album = false;                 // --album OUTDIR IN...: several files, one correction
    juce::File albumFolder;
    juce::Array<juce::File> albumInputs;
    bool help = false;

    // Parses the arguments after the program name; on failure returns nullopt and sets error.
    static std::optional<RenderOptions> parse (const juce::StringArray& args, juce::String& error);

    static juce::String usage();
};
