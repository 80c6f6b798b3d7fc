#pragma once

#include "InputAudio.h"
#include "OfflineRender.h"
#include "RenderReport.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One file mastered by a processor of its own: the input checked and the settings applied,
// KEL AI given the whole song first when it is on, then one render per pass, each into a file
// of its own beside the target; the pass that is kept is moved into place, the others vanish.
class FileMaster
{
public:
    struct Setup
    {
        juce::File input, output;   // input is unused for the demo
        bool demo = false;
        std::vector<std::pair<juce::String, juce::String>> settings;
        int blockSize = 512;
        bool floatOutput = false;
        bool singlePass = false;
    };

    using Progress = std::function<void (const juce::String& stage, double fraction)>;

    explicit FileMaster (const Setup& setup);
    ~FileMaster();

    // Empty when the input and settings are usable; else what is wrong (the user's fault).
    const juce::String& problem() const { return inputProblem; }

    // Lets KEL AI hear the whole song, when it is on and the render is not single-pass.
    void listenFirst (const Progress& progress);

    // Renders once more with the given correction before the limiter; false with writeProblem()
    // set when the file could not be written.
    bool renderPass (float correctionDb, const Progress& progress);
    const juce::String& writeProblem() const { return outputProblem; }
    const RenderResult& pass (int index) const { return passes[(size_t) index].result; }
    int passCount() const { return (int) passes.size(); }

    // Moves the given pass's file into place; false with writeProblem() set.
    bool keep (int passIndex);

    RenderReport report (int passIndex);
    const juce::File& output() const { return setup.output; }
    juce::String name() const { return setup.demo ? juce::String ("the demo programme") : setup.input.getFileName(); }

private:
    struct Pass
    {
        std::unique_ptr<juce::TemporaryFile> file;
        RenderResult result;
    };

    Setup setup;
    juce::AudioFormatManager formats;
    InputAudio input;
    juce::AudioBuffer<float> demo;
    std::unique_ptr<RenderSource> source;
    std::unique_ptr<KelvaneProcessor> processor;
    std::optional<AnalysisFigures> heardFirst;
    std::vector<Pass> passes;
    juce::String inputProblem, outputProblem;
};
