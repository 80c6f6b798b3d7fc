// GoogleTest entry point with JUCE's message manager on the main thread, so tests can
// create processors, editors and hosted plug-ins the way a host does.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
