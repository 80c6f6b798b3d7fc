#pragma once

#include "widgets/Keys.h"
#include "widgets/Knob.h"
#include "widgets/ReferenceWindow.h"

#include "mastering/ReferenceMatcher.h"

class KelvaneProcessor;

// The faceplate's reference row: the REFERENCE key (a chooser when there is no reference, and
// forgetting it when there is), the clear mark, the MATCH knob and the window naming the
// reference with its loudness and the match. Files dropped on the faceplate come here too.
class ReferencePanel
{
public:
    ReferencePanel (Kp::Look& look, KelvaneProcessor& processor);

    void addTo (juce::Component& face);
    void layOut();
    // From the editor's timer: the key's lamp, the knob's state and the window's text.
    void tick();

    void chooseFile();
    bool canTake (const juce::StringArray& files) const;
    void take (const juce::StringArray& files);

    Kp::LatchKey& getKey() noexcept { return key; }
    Kp::Button& getClearMark() noexcept { return clear; }
    Kp::Knob& getMatchKnob() noexcept { return match; }
    Kp::ReferenceWindow& getWindow() noexcept { return window; }
    // The open chooser, if any (tests look for it).
    juce::FileChooser* getChooser() noexcept { return chooser.get(); }

private:
    static juce::String describe (const ReferenceFingerprint& reference, const std::optional<ReferenceMatcher::Design>& design,
                                  float amount);

    KelvaneProcessor& processor;
    Kp::LatchKey key;
    Kp::Button clear;
    Kp::Knob match;
    Kp::ReferenceWindow window;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File lastFolder;
};
