// The processor's window is made here, in the layer that knows windows, so the plug-in layer
// below includes nothing of the editor.
#include "KelvaneEditor.h"
#include "plugin/KelvaneProcessor.h"

juce::AudioProcessorEditor* KelvaneProcessor::createEditor()
{
    return new KelvaneEditor (*this);
}
