#pragma once

#include "InputAudio.h"
#include "OfflineRender.h"
#include "RenderReport.h"
#include "mastering/ReferenceFingerprint.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One file mastered: the input checked and the settings applied, then one render per pass, each
// into a file of its own beside the target; the pass that is kept is moved into place, the
// others vanish. With KEL AI listening first, one processor hears the whole song and then holds
// that result through every pass, so passes differ by their correction alone; otherwise every
// pass starts from a fresh processor, as a single pass would.
class FileMaster
{
public:
    struct Setup
    {
        juce::File input, output;   // input is unused for the demo
        bool demo = false;
        std::vector<std::pair<juce::String, juce::String>> settings;
        int blockSize = 512;
        DeliveryFormat format;    // word length and dither; the container by the output's extension
        double rate = 0.0;        // convert to this rate before mastering; 0 keeps the input's
        bool singlePass = false;
        juce::File compareFile;   // when set: the original, aligned and level-matched, beside the master
        juce::File reference;     // when set: the song to master toward
        bool trace = false;       // gather the data of the render's picture
    };

    using Progress = std::function<void (const juce::String& stage, double fraction)>;

    explicit FileMaster (const Setup& setup);
    ~FileMaster();

    // Empty when the input and settings are usable; else what is wrong (the user's fault).
    const juce::String& problem() const { return inputProblem; }
    // Something the user should know about a usable input, or empty.
    const juce::String& warning() const { return inputWarning; }

    // Whether the settings leave the limiter on (a loudness target needs it to hold the ceiling).
    bool limiterOn() const;

    // Lets KEL AI hear the whole song, when it and Auto Listen are on and the render is not
    // single-pass.
    void listenFirst (const Progress& progress);

    // After listening first and a render pass: the target's loudness goal that KEL AI aimed the
    // whole song at, unless it had no result or held the master under the goal (the budget or
    // the trim's range).
    std::optional<double> kelAiGoal() const;

    // The reference's fingerprint, when one was given and could be used.
    const std::optional<ReferenceFingerprint>& reference() const { return referenceFingerprint; }

    // Renders once more with the given correction before the limiter; false with writeProblem()
    // set when the file could not be written.
    bool renderPass (float correctionDb, const Progress& progress);
    const juce::String& writeProblem() const { return outputProblem; }
    const RenderResult& pass (int index) const { return passes[(size_t) index].result; }
    int passCount() const { return (int) passes.size(); }

    // Moves the given pass's file into place; false with writeProblem() set.
    bool keep (int passIndex);

    RenderReport report (int passIndex);
    // The kept output as written (dithered, encoded), read back; empty with problem set.
    juce::AudioBuffer<float> keptAudio (juce::String& problem) const;
    double sourceRate() const { return inputRate; }
    // The pass's trace, when the setup asked for one (else null).
    const RenderTrace* trace (int passIndex) const { return passes[(size_t) passIndex].trace.get(); }
    const juce::File& output() const { return setup.output; }
    juce::String name() const { return setup.demo ? juce::String ("the demo programme") : setup.input.getFileName(); }

private:
    struct Pass
    {
        std::unique_ptr<juce::TemporaryFile> file, comparisonFile;
        std::shared_ptr<RenderTrace> trace;
        RenderResult result;
        std::shared_ptr<KelvaneProcessor> processor;
    };

    // A processor with the settings applied; null with inputProblem set when one is refused.
    std::shared_ptr<KelvaneProcessor> makeProcessor();
    // A switch as the settings leave it.
    bool switchedOn (const char* id) const;
    // A writer for a temporary file beside the target, in the target's format; null with
    // outputProblem set when it cannot be made.
    std::unique_ptr<AudioFileWriter> writerFor (const juce::File& target, juce::TemporaryFile& temporary);

    Setup setup;
    InputAudio input;
    juce::AudioBuffer<float> audio;   // what is mastered: the input (or the demo) at the delivery rate
    double inputRate = 0.0;
    Dither::Kind appliedDither = Dither::Kind::none;
    std::unique_ptr<RenderSource> source;
    std::shared_ptr<KelvaneProcessor> configured;   // the settings applied, never played: read, not rendered
    std::shared_ptr<KelvaneProcessor> listened;     // set once KEL AI has heard the whole song
    std::optional<AnalysisFigures> heardFirst;
    std::unique_ptr<RenderTrace> listeningTrace;   // the sections KEL AI took while it listened first
    std::vector<Pass> passes;
    std::optional<ReferenceFingerprint> referenceFingerprint;
    juce::String inputProblem, inputWarning, outputProblem;

    // Reads and measures the reference; sets inputProblem when it cannot be used.
    void loadReference (int songChannels);
};
