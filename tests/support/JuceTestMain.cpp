// GoogleTest entry point with JUCE's message manager on the main thread, so tests can
// create processors, editors and hosted plug-ins the way a host does.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Editors start the update checker. Tests keep it off the maker's endpoint and out of the
    // user's folder: a feed address nothing answers on and a folder of this run's own.
    const auto updates = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("kelvane-test-updates", "", false);
    if (std::getenv ("QUORVEL_UPDATE_FEED") == nullptr)
        setenv ("QUORVEL_UPDATE_FEED", "http://127.0.0.1:9/updates.json", 1);
    if (std::getenv ("QUORVEL_UPDATE_DIR") == nullptr)
    {
        updates.createDirectory();
        setenv ("QUORVEL_UPDATE_DIR", updates.getFullPathName().toRawUTF8(), 1);
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    updates.deleteRecursively();
    return result;
}
