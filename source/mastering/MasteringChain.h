#pragma once

#include "dsp/SampleDelay.h"
#include "TubeStage.h"
#include "DeHiss.h"
#include "GlueCompressor.h"
#include "ListenAnalyzer.h"
#include "LookaheadLimiter.h"
#include "LoudnessLoop.h"
#include "LoudnessMatch.h"
#include "MatchStage.h"
#include "MasterMeters.h"
#include "ModeEq.h"
#include "MonoBass.h"
#include "ReferenceMatcher.h"
#include "Revive.h"
#include "TargetMode.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <limits>

// The whole mastering chain in the fixed order: input gain, analysis and de-hiss, the tube
// stage, mode EQ, the reference match, glue, mono bass, revive, trim, limiter (the analysis hears the loudness on
// either side of the last two), then the mix with the
// aligned dry signal, output gain and the bypass crossfade. Driven one block at a time: a
// plain record of the controls goes in, a plain report comes out. Knows nothing of plug-ins.
// Latency: the oversampler's and the limiter's look-ahead (getLatencySamples).
class MasteringChain
{
public:
    // The controls in their own units, as the parameters hold them (their defaults here).
    struct Controls
    {
        float inputDb = 0.0f, outputDb = 0.0f;
        float drive = 3.0f, warmth = 50.0f, bias = 35.0f, mix = 100.0f, dehiss = 50.0f, revive = 50.0f;
        int mode = 0;
        bool kel = false, kelauto = true, limiter = true, bypassed = false;
        bool truePeak = false;   // the limiter detects inter-sample peaks
        float match = 100.0f;    // MATCH: how much of the reference's balance, %
        float loudnessCorrectionDb = 0.0f;   // offline renders only: added to the trim
        bool holdAnalysis = false;           // offline renders only: keep the result, stop listening
        bool relisten = false;   // restart the analysis now (dropped while KEL AI is off)
        bool transportStopped = false;   // the host says it is stopped: the analysis waits
        bool resetMeters = false;        // start the integrated loudness, range and true peak again
        // Monitoring only: play the original, aligned and matched to the master's loudness,
        // instead of the master (crossfaded). The meters go on measuring the master.
        bool compare = false;
        // Offline renders only: receives the original, aligned and matched, beside the master
        // (the block's samples at the same positions); at least as long as the block.
        juce::AudioBuffer<float>* comparisonOut = nullptr;
    };

    // The control-rate values the last stretch of a block ran with.
    struct BlockControls { float drive, warmth, bias, dehiss, revive, trimDb; bool autoActive; };

    struct Report
    {
        float inputPeak = 0.0f;            // this block's, after the input gain
        float outputPeak = 0.0f;           // this block's, at the output
        float glueGainReductionDb = 0.0f;  // the block's deepest, <= 0
        float limiterGainReductionDb = 0.0f;  // the limiter's mean gain over the block, dB, <= 0
        ListenAnalyzer::Result analysis;
        BlockControls controls {};
        int targetModeSetups = 0;          // once per new mode and once after every prepare
        float limiterCeiling = 1.0f;
        int repairedInputSamples = 0;      // this block's non-finite or absurd input samples, silenced
        int blockSamples = 0;              // per channel
        MasterMeters::Readings meters {};  // after this block
        float compareMatchDb = 0.0f;       // the gain that matches the original to the master
        bool comparing = false;            // the output is (partly) the matched original
    };

    void prepare (double sampleRate, int maximumBlockSize, const Controls& initial);
    // Not on the audio thread. With a reference, KEL AI's windows are measured beside the audio
    // and the match stage moves the song's balance and width toward the reference's.
    // The reference's integrated loudness becomes the loudness goal, and its true peak the peak
    // goal where it is lower than the target's.
    void setReference (std::optional<ReferenceFingerprint> reference);
    // Not on the audio thread: an offline render measures and designs at each window's end, so
    // it is the same every time; live, that work runs on a thread beside the audio.
    void setOffline (bool offline) { matcher.setSynchronous (offline); }
    // The reference match's newest design (none without a reference or before KEL AI has heard
    // a window). Not on the audio thread.
    std::optional<ReferenceMatcher::Design> getMatchDesign() const { return matcher.lastDesign(); }
    int getLatencySamples() const noexcept { return latency; }
    bool isPrepared() const noexcept { return preparedBlockSize > 0; }

    // Channels 0 and 1 (or 0 alone) of the buffer, in place. Longer blocks than prepared are
    // processed in slices. No allocation, no lock.
    const Report& process (juce::AudioBuffer<float>& buffer, int numChannels, const Controls& controls) noexcept;

    const Report& getReport() const noexcept { return report; }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // De-hiss and revive amounts (0…1) for the switches and the analysis state.
    struct AnalysisTargets { float dehiss, revive; };
    AnalysisTargets analysisTargets (bool kel, bool kelauto, bool autoActive) const noexcept;

    // Block-rate controls step only on a grid of control ticks that restarts where the
    // analysis first hears music, so a song masters the same whatever ran before it and
    // whatever block sizes the host uses. The analysis decides every three seconds of music,
    // to the sample: stretches end there, and its decisions take effect from the next sample.
    static int controlIntervalFor (double sampleRate) noexcept;

    void handleSwitches() noexcept;
    void setTargets() noexcept;
    void stepBlockRateControls() noexcept;
    void processStretch (juce::AudioBuffer<float>& buffer, int numChannels, bool listen, bool countForAnalysis, int offset);
    // The matched original, crossfaded into the output while comparing, and written out for
    // a render that asks for it. Runs after the meters have heard the master.
    void compareWithOriginal (juce::AudioBuffer<float>& buffer, int numChannels, int offset) noexcept;
    void setTargetMode (int index) noexcept;
    // The target's goals, with a reference's loudness and (when lower) true peak in their place.
    TargetMode goalsFor (int modeIndex, bool kel) const noexcept;
    void performRelisten() noexcept;

    Controls controls;
    Report report;

    double sampleRate = 44100.0;
    int preparedBlockSize = 0;
    int latency = 0;
    int appliedModeIndex = -1;
    double limiterGainSum = 0.0;   // this block's, over its slices
    bool lastKel = false;
    int controlInterval = 512, samplesUntilControlTick = 0;

    // What the stages run with: the block-rate values from the last control tick, the rest
    // from the start of the stretch.
    struct StretchControls
    {
        float drive = 3.0f, warmth = 0.5f, bias = 0.35f, dehiss = 0.0f, revive = 0.0f, trimDb = 0.0f;
        int modeIndex = 0;
        bool kel = false, autoActive = false;
        float sectionLevelDb = -14.0f;
    };
    StretchControls stretch;
    bool dryRunning = false;   // the dry path's filters and delay hold the recent input

    TubeStage tube;
    TubeStage::Oversampler dryOversampler;
    SampleDelay dryMixDelay, bypassDelay;
    Smoother bypassRamp;

    ModeEq modeEq;
    MatchStage matchStage;
    ReferenceMatcher matcher;
    MatchEqDesign::Gains matchMid {}, matchSide {};   // as designed, before MATCH scales them
    float appliedMatch = -1.0f;
    std::atomic<float> referenceLufs { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> referenceTruePeakDb { std::numeric_limits<float>::quiet_NaN() };
    TargetMode goals = targetModeTable[0];   // what the analysis and the limiter aim at now
    MonoBass monoBass;
    GlueCompressor glue;
    LookaheadLimiter limiter;
    DeHiss deHiss;

    juce::AudioBuffer<float> dryMixBuffer, bypassDryBuffer;

    Revive revive;
    LoudnessLoop loudness;
    ListenAnalyzer analyzer;
    MasterMeters meters;
    LoudnessMatch match;
    Smoother compareRamp, matchGain;

    Smoother driveSmoother, warmthSmoother, dehissSmoother, reviveSmoother, biasSmoother,
             mixSmoother, inputGainSmoother, outputGainSmoother, trimSmoother;
};
