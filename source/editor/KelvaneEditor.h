#pragma once

#include "KxEditorBase.h"
#include "ReferencePanel.h"
#include "UpdateNotice.h"
#include "widgets/Face.h"
#include "widgets/Keys.h"
#include "widgets/Knob.h"
#include "widgets/Leds.h"
#include "widgets/LoudnessReadout.h"
#include "widgets/Look.h"
#include "widgets/TubeWindow.h"
#include "widgets/Vu.h"

class KelvaneProcessor;

// The plug-in window: the faceplate in the finish stored with the processor's state, its
// knobs and keys bound to the parameters, and a 33 ms tick that carries the processor's
// published analysis to the read-out.
class KelvaneEditor : public KxEditorBase,
                      public juce::FileDragAndDropTarget
{
public:
    explicit KelvaneEditor (KelvaneProcessor& processor);
    ~KelvaneEditor() override;

    void resized() override;

    // Switches between the black-and-gold and the walnut-and-aluminium finish and stores the
    // choice with the plug-in's state. The FINISH key calls it.
    void switchFinish();

    const Kp::Look& getLook() const noexcept { return look; }
    Kp::Face& getFace() noexcept { return face; }
    const Kp::Vu& getInputMeter() const noexcept { return vuIn; }
    const Kp::Vu& getOutputMeter() const noexcept { return vuOut; }
    const Kp::Leds& getLeds() const noexcept { return leds; }
    const Kp::TubeWindow& getTube() const noexcept { return tube; }
    const juce::Label& getReadOut() const noexcept { return statusLabel; }
    Kp::LoudnessReadout& getLoudnessReadout() noexcept { return loudnessReadout; }
    Kp::Toggle& getAutoListenKey() noexcept { return autoListenToggle; }
    Kp::Toggle& getTruePeakKey() noexcept { return truePeakToggle; }
    Kp::Button& getRelistenKey() noexcept { return relistenButton; }
    Kp::LatchKey& getCompareKey() noexcept { return compareKey; }
    qvupdate::UpdatePill& getUpdatePill() noexcept { return *updatePill; }
    ReferencePanel& getReferencePanel() noexcept { return referencePanel; }

    // A song dropped anywhere on the faceplate becomes the reference.
    bool isInterestedInFileDrag (const juce::StringArray& files) override { return referencePanel.canTake (files); }
    void filesDropped (const juce::StringArray& files, int, int) override { referencePanel.take (files); }

protected:
    void tick() override;

private:
    bool isWalnut() const;
    juce::String readOut() const;
    Kp::LoudnessFigures loudnessFigures() const;

    KelvaneProcessor& processor;
    juce::RangedAudioParameter* driveParameter;   // for the tube's glow; looked up once
    Kp::Look look;
    Kp::Face face { look };
    Kp::Vu vuIn { look }, vuOut { look };
    Kp::ChoiceRow modeRow;
    Kp::Toggle limiterToggle, truePeakToggle;
    Kp::Knob inputKnob, driveKnob, warmthKnob, biasKnob, mixKnob, outputKnob, dehissKnob, reviveKnob;
    Kp::TubeWindow tube;
    Kp::Leds leds { look };
    Kp::Toggle kelToggle, autoListenToggle;
    Kp::Button relistenButton { look }, finishButton { look };
    juce::Label statusLabel;
    Kp::LoudnessReadout loudnessReadout { look };
    Kp::LatchKey compareKey;
    ReferencePanel referencePanel;
    std::unique_ptr<qvupdate::UpdatePill> updatePill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaneEditor)
};
