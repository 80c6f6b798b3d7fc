/*
 * Checks component state as it passes through the host's wrapping. A wrapped state must set the
 * parameters it carries; the saved state must keep the walnut attribute and each parameter's
 * value; a host chunk must restore identically into a second instance; automated changes must
 * reach the saved XML; malformed states must leave every parameter's text unchanged. xmlOf reads a
 * component block back as XML for these comparisons.
 */
#include "HostFixture.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "../support/StateFixtures.h"

namespace
{
    // Returns nullptr when the block does not parse, which callers check before reading children.
    std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& component)
    {
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }
}

TEST_F (HostedKelvane, ComponentStateRoundTripKeepsParametersAndWalnut)
{
    const auto original = StateFixtures::stateWithEveryParameterChanged();
    plugin().setStateInformation (Vst3Host::wrapComponentState (original).getData(),
                                  (int) Vst3Host::wrapComponentState (original).getSize());

    EXPECT_EQ (parameterNamed ("Drive")->getCurrentValueAsText(), "7.25");
    EXPECT_EQ (parameterNamed ("Mode")->getCurrentValueAsText(), "Club");
    EXPECT_EQ (parameterNamed ("Limiter")->getCurrentValueAsText(), "Off");
    EXPECT_EQ (parameterNamed ("Output")->getCurrentValueAsText(), "4.2");

    const auto expected = xmlOf (original);
    const auto saved = xmlOf (Vst3Host::componentStateOf (plugin()));
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->getBoolAttribute ("walnut"));
    // Values are matched by id, not by position, within 1e-4 because they pass through normalised
    // floats.
    for (auto* id : ParamId::all)
    {
        auto* want = expected->getChildByAttribute ("id", id);
        auto* got = saved->getChildByAttribute ("id", id);
        ASSERT_NE (got, nullptr) << id;
        EXPECT_NEAR (got->getDoubleAttribute ("value"), want->getDoubleAttribute ("value"), 1e-4) << id;
    }
}

TEST_F (HostedKelvane, HostStateRestoresByteForByteIntoANewInstance)
{
    const auto original = StateFixtures::stateWithEveryParameterChanged();
    const auto wrapped = Vst3Host::wrapComponentState (original);
    plugin().setStateInformation (wrapped.getData(), (int) wrapped.getSize());

    juce::MemoryBlock hostState;
    plugin().getStateInformation (hostState);

    auto second = Vst3Host::load (bundle(), 48000.0, 512);
    ASSERT_NE (second.instance, nullptr) << second.error;
    second.instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
    // Compares the two component states as raw memory blocks, so they must be equal byte for byte.
    EXPECT_EQ (Vst3Host::componentStateOf (*second.instance), Vst3Host::componentStateOf (plugin()));

    for (int i = 0; i < plugin().getParameters().size(); ++i)
        EXPECT_EQ (second.instance->getParameters()[i]->getValue(), plugin().getParameters()[i]->getValue()) << i;
}

TEST_F (HostedKelvane, AutomatedValuesAreSavedThroughTheHost)
{
    auto* drive = parameterNamed ("Drive");
    auto* mode = parameterNamed ("Mode");
    // Normalised 0.5 on Drive's 0 to 10 range is saved as 5.0; Mode at 1.0, the sixth choice, is
    // saved as index 5.0.
    drive->setValueNotifyingHost (0.5f);
    mode->setValueNotifyingHost (1.0f);
    // Pumps messages so the host-side changes reach the state before it is read.
    Vst3Host::pumpMessages (50);

    const auto saved = xmlOf (Vst3Host::componentStateOf (plugin()));
    ASSERT_NE (saved, nullptr);
    EXPECT_NEAR (saved->getChildByAttribute ("id", "drive")->getDoubleAttribute ("value"), 5.0, 1e-4);
    EXPECT_NEAR (saved->getChildByAttribute ("id", "mode")->getDoubleAttribute ("value"), 5.0, 1e-4);
}

TEST_F (HostedKelvane, GarbageComponentStateChangesNothing)
{
    const char* garbage[] = { "", "VC2", "VC2!\0\0\0\0\0", "RIFF....WAVEfmt ", "VC2!\x05\0\0\0<xx" };
    juce::StringArray before;
    for (auto* p : plugin().getParameters())
        before.add (p->getCurrentValueAsText());

    for (auto* g : garbage)
    {
        // The size counts bytes up to the first zero byte plus one terminator, so anything after
        // an embedded zero byte is not passed to the plug-in.
        const juce::MemoryBlock component (g, std::strlen (g) + 1);
        const auto wrapped = Vst3Host::wrapComponentState (component);
        plugin().setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }

    for (int i = 0; i < plugin().getParameters().size(); ++i)
        EXPECT_EQ (plugin().getParameters()[i]->getCurrentValueAsText(), before[i]);
}
