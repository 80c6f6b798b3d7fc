#pragma once

#include "EngineTelemetry.h"
#include "SampleDelay.h"
#include "TubeStage.h"
#include "../mastering/DeHiss.h"
#include "../mastering/GlueCompressor.h"
#include "../mastering/ListenAnalyzer.h"
#include "../mastering/LookaheadLimiter.h"
#include "../mastering/LoudnessHistogram.h"
#include "../mastering/ModeEq.h"
#include "../mastering/MonoBass.h"
#include "../mastering/Revive.h"
#include "../mastering/TargetMode.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// The plug-in's processor: owns the parameters, the smoothers and the DSP stages, and wires
// them in the fixed order of the block routine (KelvaneProcessorBlock.cpp).
class KelvaneProcessor : public juce::AudioProcessor
{
public:
    KelvaneProcessor();
    ~KelvaneProcessor() override = default;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Kelvane"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // The one program needs a name: VST3 validators reject an unnamed program.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Restarts the listening analysis. Safe from any thread: the request is carried out by
    // the audio thread at the start of its next block, before any measurement.
    void relisten() noexcept { relistenRequested.store (true); }

    // How often the target mode's filters and ceiling were set up (once per mode change and
    // after every prepare); read by tests and diagnostics.
    int getTargetModeSetupCount() const noexcept { return targetModeSetups; }
    float getLimiterCeiling() const noexcept { return limiter.getCeiling(); }

    // The block-rate control values the last block ran with. Written by the audio thread and
    // only meaningful on it (or after processing has stopped): for tests and offline tools.
    struct BlockControls { float drive, warmth, bias, dehiss, revive, trimDb; bool autoActive; };
    const BlockControls& getLastBlockControls() const noexcept { return lastBlockControls; }

    const TargetMode& currentTargetMode() const noexcept { return targetModeTable[(size_t) juce::jmax (0, appliedModeIndex)]; }

    juce::AudioProcessorValueTreeState parameters;
    EngineTelemetry telemetry;

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct RawParameters
    {
        std::atomic<float>* input;
        std::atomic<float>* drive;
        std::atomic<float>* warmth;
        std::atomic<float>* bias;
        std::atomic<float>* mix;
        std::atomic<float>* output;
        std::atomic<float>* mode;
        std::atomic<float>* kel;
        std::atomic<float>* kelauto;
        std::atomic<float>* dehiss;
        std::atomic<float>* revive;
        std::atomic<float>* limiter;
    };

    // De-hiss and revive amounts (0…1) for the switches and the analysis state.
    struct AnalysisTargets { float dehiss, revive; };
    AnalysisTargets analysisTargets (bool kel, bool kelauto, bool autoActive) const noexcept;

    void processInternal (juce::AudioBuffer<float>& buffer, bool bypassed);
    // The analysis' decisions, for the editor: written here once per block, read by nobody
    // on the audio thread.
    void publishAnalysis() noexcept;
    void processSlice (juce::AudioBuffer<float>& buffer, int numChannels, bool bypassed);
    void setTargetMode (int index) noexcept;
    void performRelisten() noexcept;

    RawParameters raw;

    double sampleRate = 44100.0;
    int preparedBlockSize = 0;
    int appliedModeIndex = -1;
    int targetModeSetups = 0;
    BlockControls lastBlockControls {};
    bool lastKel = false;
    bool dryRunning = false;   // the dry path's filters and delay hold the recent input
    std::atomic<bool> relistenRequested { false };

    TubeStage tube;
    TubeStage::Oversampler dryOversampler;
    SampleDelay dryMixDelay, bypassDelay;
    Smoother bypassRamp;

    ModeEq modeEq;
    MonoBass monoBass;
    GlueCompressor glue;
    LookaheadLimiter limiter;
    DeHiss deHiss;

    juce::AudioBuffer<float> dryMixBuffer, bypassDryBuffer;

    Revive revive;
    LoudnessHistogram loudness;
    ListenAnalyzer analyzer;

    Smoother driveSmoother, warmthSmoother, dehissSmoother, reviveSmoother, biasSmoother,
             mixSmoother, inputGainSmoother, outputGainSmoother, trimSmoother;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaneProcessor)
};
