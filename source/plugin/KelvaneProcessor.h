#pragma once

#include "ProcessorTelemetry.h"
#include "ReferenceSlot.h"
#include "mastering/MasteringChain.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// The plug-in's processor: owns the parameters, reads them once per block into the mastering
// chain's controls, runs the chain, and publishes its report for the editor.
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

    // Defined with the editor (source/editor), which sits above this layer.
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
    // RE-LISTEN also starts the meters' integrated values, range and true peak again.
    void relisten() noexcept
    {
        relistenRequested.store (true);
        meterResetRequested.store (true);
    }

    // Starts the integrated loudness, the range and the true-peak maximum again, from the next
    // block. Safe from any thread.
    void resetMeters() noexcept { meterResetRequested.store (true); }

    // The COMPARE key: play the original, aligned and matched to the master's loudness. A
    // monitoring aid: not a parameter, not saved, never heard in an offline render (a host
    // bouncing with isNonRealtime() always gets the master). Safe from any thread.
    void setComparing (bool on) noexcept { compareRequested.store (on); }
    bool isComparing() const noexcept { return compareRequested.load(); }

    // For offline renders only. Not parameters and not saved: hosts never see them.
    struct OfflineRenderControls
    {
        float loudnessCorrectionDb = 0.0f;   // a gain with the trim, before the limiter, so the ceiling holds
        bool holdAnalysis = false;           // KEL AI keeps the result it has and stops listening
    };
    void setOfflineRenderControls (OfflineRenderControls offline) noexcept
    {
        offlineLoudnessCorrectionDb.store (offline.loudnessCorrectionDb);
        offlineHoldAnalysis.store (offline.holdAnalysis);
    }

    // The reference song the master is matched to; none forgets it. Message thread (or, for
    // offline tools, the thread that owns the processor); it is saved with the state.
    void setReference (std::optional<ReferenceFingerprint> fingerprint);
    const std::optional<ReferenceFingerprint>& getReference() const noexcept { return reference; }

    // Reads a reference from a file in the background; it replaces the one in use once read.
    // Refusals (unreadable, silent, too short, mono for a stereo song) leave it as it was and
    // are said by getReferenceProblem(). Message thread.
    // Forgets the reference and anything said about one that was refused. Message thread.
    void forgetReference()
    {
        referenceSlot.setProblem ({});
        setReference (std::nullopt);
    }
    void loadReference (const juce::File& file) { referenceSlot.load (file, juce::jmax (1, getTotalNumOutputChannels())); }
    // What the match has done so far (see MasteringChain::getMatchDesign). Not on the audio thread.
    std::optional<ReferenceMatcher::Design> getMatchDesign() const { return chain.getMatchDesign(); }
    bool isLoadingReference() const noexcept { return referenceSlot.isLoading(); }
    const juce::String& getReferenceProblem() const noexcept { return referenceSlot.getProblem(); }

    // For offline renders only: a buffer that receives, for every block processed, the
    // original aligned and matched to the master's loudness, at the block's positions. At
    // least a block long, with the block's channels; null stops it.
    void setOfflineComparison (juce::AudioBuffer<float>* buffer) noexcept { offlineComparison.store (buffer); }

    juce::AudioProcessorValueTreeState parameters;
    ProcessorTelemetry telemetry;

private:
    std::optional<ReferenceFingerprint> reference;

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
        std::atomic<float>* truepeak;
        std::atomic<float>* match;
    };

    MasteringChain::Controls readControls() const noexcept;
    // The host's play head says its transport is stopped (audio thread).
    bool hostTransportStopped() noexcept;
    bool hostHasPlayed = false;   // audio thread only
    void processInternal (juce::AudioBuffer<float>& buffer, bool bypassed);
    // The report, for the editor: written here once per block, read by nobody on the audio thread.
    void publish (const MasteringChain::Report& report) noexcept;

    RawParameters raw;
    std::atomic<bool> relistenRequested { false };
    std::atomic<bool> meterResetRequested { false };
    std::atomic<float> offlineLoudnessCorrectionDb { 0.0f };
    std::atomic<bool> offlineHoldAnalysis { false };
    std::atomic<juce::AudioBuffer<float>*> offlineComparison { nullptr };
    std::atomic<bool> compareRequested { false };
    MasteringChain chain;
    // Last, so a reference still being read is dropped before anything it would be handed to.
    ReferenceSlot referenceSlot { [this] (std::optional<ReferenceFingerprint> loaded) { setReference (std::move (loaded)); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaneProcessor)
};
