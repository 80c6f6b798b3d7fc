#include "KelvaneEditor.h"
#include "../engine/KelvaneProcessor.h"

KelvaneEditor::KelvaneEditor (KelvaneProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    setSize (1040, 490);
}

void KelvaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1712));
    g.setColour (juce::Colour (0xffd8b36a));
    g.setFont (36.0f);
    g.drawText ("KELVANE", getLocalBounds(), juce::Justification::centred);
}
