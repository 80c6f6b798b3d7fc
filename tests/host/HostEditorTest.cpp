#include "HostFixture.h"

// The editor as a host opens it: through the plug-in's IPlugView, from the loaded bundle.
TEST_F (HostedKelvane, EditorOpensAtTheFaceplateSizeAndClosesWhileAudioRuns)
{
    ASSERT_TRUE (plugin().hasEditor());
    Vst3Host::prepare (plugin(), 48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // The view reports the plug-in window's size to the host.
        EXPECT_EQ (editor->getWidth(), 1040);
        EXPECT_EQ (editor->getHeight(), 490);

        audio.clear();
        plugin().processBlock (audio, midi);
        Vst3Host::pumpMessages (40);
        editor.reset();
        Vst3Host::pumpMessages (20);
    }
}

TEST_F (HostedKelvane, ModuleUnloadsCleanlyAfterItsEditorWasOpen)
{
    // Each instance opens and closes its editor; releasing the last one unloads the module and
    // shuts its copy of JUCE down. Shared typefaces or looks outliving that would crash here
    // or at process exit.
    for (int round = 0; round < 3; ++round)
    {
        auto again = Vst3Host::load (bundle(), 44100.0, 256);
        ASSERT_NE (again.instance, nullptr) << again.error;
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (again.instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            Vst3Host::pumpMessages (30);
        }
        again.instance.reset();
    }
    loaded.instance.reset();
    Vst3Host::pumpMessages (30);

    auto fresh = Vst3Host::load (bundle(), 48000.0, 512);
    ASSERT_NE (fresh.instance, nullptr) << fresh.error;
    std::unique_ptr<juce::AudioProcessorEditor> editor (fresh.instance->createEditorIfNeeded());
    EXPECT_NE (editor, nullptr);
}
