/*
 * Loads the built bundle through Vst3Host at 48 kHz with 512-sample blocks before each test,
 * failing at once with the loader's error if no instance came back, and releases and destroys it
 * afterwards. Tests may reset loaded.instance themselves, which TearDown's null check allows.
 */
#pragma once

#include "hosting/Vst3Host.h"
#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

// Loads the built Kelvane.vst3 through JUCE's VST3 hosting for each test.
class HostedKelvane : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loaded = Vst3Host::load (bundle(), 48000.0, 512);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    }

    void TearDown() override
    {
        if (loaded.instance != nullptr)
            loaded.instance->releaseResources();
        loaded.instance.reset();
    }

    static juce::File bundle() { return juce::File (KELVANE_VST3_BUNDLE); }

    juce::AudioPluginInstance& plugin() { return *loaded.instance; }

    // Returns the first parameter whose name, read at up to 64 characters, equals the given one,
    // or nullptr when none does.
    juce::AudioProcessorParameter* parameterNamed (const juce::String& name)
    {
        for (auto* p : plugin().getParameters())
            if (p->getName (64) == name)
                return p;
        return nullptr;
    }

    Vst3Host::Loaded loaded;
};
