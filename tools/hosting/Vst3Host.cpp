/*
 * Thin helpers over JUCE's VST3 hosting. load takes the first plug-in class found in a bundle and
 * instantiates it. prepare sets the rate and block size, then runs the message loop so
 * asynchronous notifications arrive. Two functions move raw component bytes in and out of the XML
 * state blob the instance uses.
 */
#include "Vst3Host.h"

namespace Vst3Host
{
    Loaded load (const juce::File& bundle, double sampleRate, int blockSize)
    {
        Loaded result;
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());

        // With no class found the instance stays null and only error is set, so callers must check
        // the instance.
        if (types.isEmpty())
        {
            result.error = "No VST3 class found in " + bundle.getFullPathName();
            return result;
        }

        // Only the first class is used. On failure createInstanceFromDescription returns null and
        // writes its message into result.error.
        result.description = *types.getFirst();
        result.instance = format.createInstanceFromDescription (result.description, sampleRate, blockSize,
                                                                result.error);
        return result;
    }

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    void prepare (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
    {
        instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance.prepareToPlay (sampleRate, blockSize);
        // 150 ms of message loop lets latency and parameter-info changes from prepareToPlay reach
        // the instance before the caller reads them.
        pumpMessages (150);
    }

    juce::MemoryBlock wrapComponentState (const juce::MemoryBlock& componentState)
    {
        juce::XmlElement state ("VST3PluginState");
        // The raw bytes go base64-encoded into an IComponent child of VST3PluginState, which
        // copyXmlToBinary then packs into the binary state format.
        state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (state, result);
        return result;
    }

    juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState, component;
        instance.getStateInformation (hostState);

        // If the state is not that XML, or has no IComponent child, an empty block comes back.
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* chunk = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (chunk->getAllSubText());

        return component;
    }

    juce::File userPluginFolder()
    {
       #if JUCE_MAC
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Library/Audio/Plug-Ins/VST3");
       #elif JUCE_WINDOWS
        return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getChildFile ("Common Files/VST3");
       #else
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
       #endif
    }
}
