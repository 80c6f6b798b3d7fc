#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KelvaneProcessor;

// The plug-in window. For now a plain plate with the product name.
class KelvaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit KelvaneEditor (KelvaneProcessor& processor);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaneEditor)
};
