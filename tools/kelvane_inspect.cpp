// Prints what a host sees of an installed Kelvane.vst3: identity, parameters, latencies.
#include "hosting/Vst3Host.h"

#include <iostream>

namespace
{
    void printLine (const juce::String& text) { std::cout << text << '\n'; }

    int inspect (const juce::File& bundle)
    {
        // A null instance means loading failed; the message goes to stderr and the exit code is 1.
        auto loaded = Vst3Host::load (bundle, 48000.0, 512);
        if (loaded.instance == nullptr)
        {
            std::cerr << "Could not load " << bundle.getFullPathName() << ": " << loaded.error << '\n';
            return 1;
        }

        const auto& d = loaded.description;
        printLine ("Bundle:    " + bundle.getFullPathName());
        printLine ("Name:      " + d.name);
        printLine ("Vendor:    " + d.manufacturerName);
        printLine ("Version:   " + d.version);
        printLine ("Category:  " + d.category);
        printLine ("Inputs:    " + juce::String (d.numInputChannels) + ", outputs: " + juce::String (d.numOutputChannels));
        printLine ("");
        printLine ("Parameters:");

        for (auto* p : loaded.instance->getParameters())
        {
            // The name is padded to 18 columns, followed by the text of the parameter's default
            // value.
            juce::String line = "  " + p->getName (64).paddedRight (' ', 18) + p->getText (p->getDefaultValue(), 32);
            // Non-boolean parameters with 2 to 15 steps list every step's text at normalised value
            // i / (steps - 1). With 3 steps that is 0, 0.5 and 1. Other non-boolean parameters
            // show their text at the two ends, 0 and 1. Booleans show only their default.
            if (p->getNumSteps() > 1 && p->getNumSteps() < 16 && ! p->isBoolean())
            {
                juce::StringArray choices;
                for (int i = 0; i < p->getNumSteps(); ++i)
                    choices.add (p->getText ((float) i / (float) (p->getNumSteps() - 1), 32));
                line << "  [" << choices.joinIntoString (", ") << "]";
            }
            else if (! p->isBoolean())
            {
                line << "  (" << p->getText (0.0f, 32) << " … " << p->getText (1.0f, 32) << ")";
            }
            printLine (line);
        }

        printLine ("");
        printLine ("Latency:");
        // Each rate is prepared in turn and released afterwards, and the latency is read between
        // the two. prepare pumps the message loop, so a latency change the plug-in reports
        // asynchronously is included in the reading.
        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            Vst3Host::prepare (*loaded.instance, rate, 512);
            printLine ("  " + juce::String (rate / 1000.0, 1) + " kHz: " + juce::String (loaded.instance->getLatencySamples())
                       + " samples");
            loaded.instance->releaseResources();
        }
        return 0;
    }
}

int main (int argc, char* argv[])
{
    // This sets up the message manager that load and pumpMessages run on.
    juce::ScopedJuceInitialiser_GUI juce;
    // A path argument is resolved against the working directory. Without one, Kelvane.vst3 in the
    // platform's user VST3 folder is inspected.
    const auto bundle = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : Vst3Host::userPluginFolder().getChildFile ("Kelvane.vst3");
    return inspect (bundle);
}
