#pragma once

#include "mastering/ReferenceFingerprint.h"

#include "CodecCheck.h"
#include "LoudnessSearch.h"
#include "OfflineRender.h"
#include "ReferenceReport.h"

#include <optional>

// What the listening analysis had decided at one moment, as the processor published it.
struct AnalysisFigures
{
    int listenState = 0;
    float crestDb = 0, hissDb = 0, sectionLevelDb = 0;
    float autoDehiss = 0, autoRevive = 0, autoDrive = 0, autoWarmth = 0, autoTrimDb = 0;
    float forecastLufs = 0, limitingLu = 0, heldLu = 0;
    int heldBy = 0;   // TrimForecast::Held

    // "held 2.1 LU under the target: limiting budget reached", or empty.
    juce::String heldMessage() const;

    static AnalysisFigures of (const ProcessorTelemetry& telemetry);
    bool remastered() const { return listenState == (int) ListenState::Remastered; }
};

// The report printed after a render, as text or as one JSON object.
struct RenderReport
{
    juce::File input, output;
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 lengthSamples = 0;
    RenderResult render;
    bool kel = false, kelauto = true;
    int modeIndex = 0;
    AnalysisFigures analysis;                 // at the end of the render
    std::optional<AnalysisFigures> heardFirst;   // after listening to the whole file first
    std::optional<LoudnessSearch> loudnessTarget;   // the passes of --target-lufs, when given
    std::optional<LoudnessSearch> kelAiLanding;     // KEL AI's master measured against its goal, and corrected
    juce::File comparisonFile;                      // --compare-file, when given
    double inputRate = 0.0;                         // before --rate converted it (sampleRate after)
    juce::String delivery;                          // container, word length and dither
    std::vector<CodecResult> codecs;                // --codec-check
    std::optional<ReferenceFingerprint> reference;  // --reference, when given
    std::optional<ReferenceReport> referenceMatch;  // and what the match did, measured

    // The codec check's lines, judged against the target's ceiling.
    juce::StringArray codecLines() const;

    static RenderReport gather (const juce::File& in, const juce::File& out, const RenderSource& source,
                                const RenderResult& result, KelvaneProcessor& processor,
                                std::optional<AnalysisFigures> heardFirst);

    juce::String asText() const;
    juce::var asJson() const;

    // The result the master was made with: the one heard first when KEL AI listened to the
    // whole song, else the one at the end of the single pass.
    const AnalysisFigures& used() const { return heardFirst ? *heardFirst : analysis; }

    // One line each, in a user's words: what KEL AI decided and why.
    juce::StringArray explanation() const;

    // The passes of a loudness target, for the text report and as JSON.
    static juce::StringArray targetLines (const LoudnessSearch& search, const juce::String& measured);
    static juce::var targetJson (const LoudnessSearch& search);
    // Said on standard error too when the target could not be reached.
    static juce::String heldByLimitingWarning (const LoudnessSearch& search);
};
