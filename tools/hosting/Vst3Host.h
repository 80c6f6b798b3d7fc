#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loads a built VST3 bundle through JUCE's VST3 hosting, the way a host does: the module's
// factory, its component and edit controller, over the real VST3 interfaces.
namespace Vst3Host
{
    struct Loaded
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::PluginDescription description;
        juce::String error;
    };

    // Must be called on the message thread.
    Loaded load (const juce::File& bundle, double sampleRate, int blockSize);

    // Prepares the instance and lets the plug-in's change notifications (latency, parameter
    // info) reach the host, which they do asynchronously through the message loop.
    void prepare (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

    // Runs the message loop for a while so asynchronous plug-in callbacks arrive.
    void pumpMessages (int milliseconds);

    // The host keeps a plug-in's state as XML holding the IComponent and IEditController
    // chunks; these move raw component state (the plug-in's own bytes) in and out of it.
    juce::MemoryBlock wrapComponentState (const juce::MemoryBlock& componentState);
    juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& instance);

    // The user's VST3 folder on this platform (~/.vst3 on Linux).
    juce::File userPluginFolder();
}
