// The built Kelvane.lv2 in Debian's LV2 host tools (lilv's lv2info and lv2apply) and through
// JUCE's LV2 hosting, side by side with the VST3 and the renderer.
#include "HostFixture.h"
#include "../support/Signals.h"
#include "../support/Songs.h"
#include "../support/StateFixtures.h"
#include "../support/TempFolder.h"
#include "../support/ToolRun.h"
#include "../support/WavFiles.h"


namespace
{
    const juce::String uri = "https://quorvel.com/plugins/kelvane";

    juce::File lv2Bundle() { return juce::File (KELVANE_LV2_BUNDLE); }

    // lilv and JUCE's LV2 hosting find plug-ins on LV2_PATH; this build's bundle only.
    void searchThisBuildOnly() { setenv ("LV2_PATH", lv2Bundle().getParentDirectory().getFullPathName().toRawUTF8(), 1); }

    class Lv2Tools : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
           #if KELVANE_SANITIZED
            GTEST_SKIP() << "lilv's tools cannot load a bundle that needs the sanitizer runtime";
           #endif
            searchThisBuildOnly();
            dir = makeTempFolder ("kelvane-lv2");
        }
        void TearDown() override { dir.deleteRecursively(); }

        // The audio written to a file and rendered by lv2apply and by kelvane-render (float);
        // the outputs are empty when either tool failed (the failure is reported).
        struct BothWays { juce::AudioBuffer<float> lv2, renderer; };
        BothWays renderBothWays (const juce::AudioBuffer<float>& audio, double rate)
        {
            const auto in = dir.getChildFile ("song.wav"), viaLv2 = dir.getChildFile ("lv2.wav"), viaRender = dir.getChildFile ("render.wav");
            writeWav (in, audio, rate);
            const auto lv2 = runTool ("lv2apply", { "-i", in.getFullPathName(), "-o", viaLv2.getFullPathName(), uri }, true);
            EXPECT_EQ (lv2.exitCode, 0) << lv2.output;
            const auto render = runTool (KELVANE_RENDER_TOOL, { in.getFullPathName(), viaRender.getFullPathName(), "--float" }, true);
            EXPECT_EQ (render.exitCode, 0) << render.output;
            if (lv2.exitCode != 0 || render.exitCode != 0)
                return {};
            return { readAudio (viaLv2), readAudio (viaRender) };
        }

        juce::File dir;
    };
}

TEST_F (Lv2Tools, Lv2infoListsTheAudioPortsAndTheLatency)
{
    const auto run = runTool ("lv2info", { uri }, false);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("Kelvane")) << run.output;
    // The maker has a name and no links pointing back into the bundle's own files.
    EXPECT_TRUE (run.output.contains ("Author:            Quorvel")) << run.output;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.trim().startsWith ("Author"))
            EXPECT_FALSE (line.contains (".ttl")) << line;
    juce::StringArray symbols;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.trim().startsWith ("Symbol:"))
            symbols.add (line.fromFirstOccurrenceOf ("Symbol:", false, false).trim());
    for (auto* symbol : { "audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "latency" })
        EXPECT_TRUE (symbols.contains (symbol)) << symbol << "\n" << run.output;
    EXPECT_TRUE (run.output.contains ("reportsLatency")) << run.output;
}

TEST_F (Lv2Tools, Lv2applyAgreesWithTheRendererAfterTheLatency)
{
    const double rate = 48000.0;
    const auto song = Songs::make ({ { 1.0, -30.0f, -60.0f }, { 3.0, -16.0f, -60.0f }, { 2.0, -10.0f } }, rate);
    const auto [a, b] = renderBothWays (song, rate);
    ASSERT_EQ (a.getNumSamples(), song.getNumSamples());
    ASSERT_EQ (b.getNumSamples(), song.getNumSamples());
    ASSERT_EQ (a.getNumChannels(), 2);

    // lv2apply leaves the reported latency in; the renderer removes it.
    const int latency = 150;
    const int n = song.getNumSamples() - latency;
    EXPECT_EQ (Signals::maxAbsDifference (a, b, latency, 0, n), 0.0f);
    EXPECT_GT (a.getMagnitude (0, latency, n), 0.1f);
}

TEST_F (Lv2Tools, SilenceInGivesSilenceOut)
{
    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();
    const auto in = dir.getChildFile ("silence.wav"), out = dir.getChildFile ("out.wav");
    writeWav (in, silence, 48000.0);
    const auto run = runTool ("lv2apply", { "-i", in.getFullPathName(), "-o", out.getFullPathName(), uri }, true);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto result = readAudio (out);
    ASSERT_EQ (result.getNumSamples(), 24000);
    EXPECT_EQ (result.getMagnitude (0, 24000), 0.0f);
}

TEST_F (Lv2Tools, BadOrMissingArgumentsAreRefusedWithoutACrash)
{
    juce::AudioBuffer<float> tone = Signals::sine (1, 4800, 440.0, 48000.0, 0.3f);
    const auto in = dir.getChildFile ("mono.wav");
    writeWav (in, tone, 48000.0);
    const auto out = dir.getChildFile ("out.wav").getFullPathName();

    struct Case { const char* name; juce::StringArray args; };
    const Case cases[] = {
        { "no input", { "-o", out, uri } },
        { "missing input", { "-i", dir.getChildFile ("nope.wav").getFullPathName(), "-o", out, uri } },
        { "unknown control", { "-i", in.getFullPathName(), "-o", out, "-c", "nonsense", "1", uri } },
        { "unknown plug-in", { "-i", in.getFullPathName(), "-o", out, uri + "-nope" } },
    };
    for (const auto& c : cases)
    {
        const auto run = runTool ("lv2apply", c.args, true);
        EXPECT_GT (run.exitCode, 0) << c.name << ": " << run.output;
        EXPECT_LT (run.exitCode, 128) << c.name << " died of a signal: " << run.output;
    }

}

// LV2 ports are fixed, so the bundle is stereo; a host plays a mono track into both inputs
// (lv2apply does so with a mono file). Both outputs must then be the VST3's mono output: the
// stereo path with equal channels is the mono path.
TEST_F (Lv2Tools, AMonoFileThroughBothInputsSoundsLikeTheMonoRender)
{
    const double rate = 48000.0;
    auto song = Songs::make ({ { 1.0, -30.0f, -60.0f }, { 2.0, -12.0f, -50.0f } }, rate);
    juce::AudioBuffer<float> mono (1, song.getNumSamples());
    mono.copyFrom (0, 0, song, 0, 0, song.getNumSamples());
    auto [a, b] = renderBothWays (mono, rate);
    ASSERT_EQ (b.getNumChannels(), 1);
    ASSERT_EQ (a.getNumChannels(), 2);
    const int latency = 150, n = mono.getNumSamples() - latency;
    for (int channel = 0; channel < 2; ++channel)
    {
        juce::AudioBuffer<float> side (a.getArrayOfWritePointers() + channel, 1, a.getNumSamples());
        EXPECT_EQ (Signals::maxAbsDifference (side, b, latency, 0, n), 0.0f) << "channel " << channel;
    }
    EXPECT_GT (b.getMagnitude (0, 0, n), 0.1f);
}

// JUCE's LV2 hosting: the same parameters, latency and saved state as the VST3.
class HostedKelvaneLv2 : public HostedKelvane
{
protected:
    void SetUp() override
    {
        HostedKelvane::SetUp();
        // JUCE's LV2 hosting also searches ~/.lv2, where the main job installs a release
        // build; a home of this test's own keeps it to this build's bundle.
        savedHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        home = makeTempFolder ("kelvane-lv2-home");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        format = std::make_unique<juce::LV2PluginFormat>();
        lv2 = create();
        ASSERT_NE (lv2, nullptr);
    }

    void TearDown() override
    {
        lv2.reset();
        format.reset();
        setenv ("HOME", savedHome.toRawUTF8(), 1);
        home.deleteRecursively();
        HostedKelvane::TearDown();
    }

    // A preset of this instance's with the plug-in's own state block replaced by the given one;
    // empty when the preset has no such block.
    juce::String presetHolding (const juce::MemoryBlock& block)
    {
        juce::MemoryBlock preset;
        lv2->getStateInformation (preset);
        const auto text = preset.toString();
        const auto start = text.indexOf (stateKey);
        if (start < 0)
            return {};
        const auto from = start + stateKey.length(), end = text.indexOf (from, "\"");
        return end < from ? juce::String() : text.substring (0, from) + block.toBase64Encoding() + text.substring (end);
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        // The format's world knows the bundles on the paths it was asked to search.
        const auto identifiers = format->searchPathsForPlugins (juce::FileSearchPath (lv2Bundle().getParentDirectory().getFullPathName()), true);
        EXPECT_TRUE (identifiers.contains (uri)) << identifiers.joinIntoString (", ");
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, uri);
        EXPECT_EQ (found.size(), 1);
        if (found.size() != 1)
            return nullptr;
        juce::String error;
        auto instance = format->createInstanceFromDescription (*found[0], 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    inline static const juce::String stateKey { "StateString> \"" };
    juce::String savedHome;
    juce::File home;
    std::unique_ptr<juce::LV2PluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> lv2;
};

TEST_F (HostedKelvaneLv2, EveryParameterMatchesTheVst3s)
{
    const auto& lv2Parameters = lv2->getParameters();
    const auto named = [&] (const juce::String& name) -> juce::AudioProcessorParameter* {
        for (auto* p : lv2Parameters)
            if (p->getName (64) == name)
                return p;
        return nullptr;
    };

    // Every parameter of the plug-in's own (the VST3 host adds its bypass last).
    const auto& vst3Parameters = plugin().getParameters();
    ASSERT_EQ (vst3Parameters.getLast(), plugin().getBypassParameter());
    for (int i = 0; i < vst3Parameters.size() - 1; ++i)
    {
        auto* a = vst3Parameters[i];
        SCOPED_TRACE (a->getName (64));
        auto* b = named (a->getName (64));
        ASSERT_NE (b, nullptr);
        EXPECT_FLOAT_EQ (b->getDefaultValue(), a->getDefaultValue());
        EXPECT_EQ (b->getNumSteps(), a->getNumSteps());
        // An LV2 host prints values itself (numbers plainly), so the range is compared at its
        // ends, and choices by their names.
        for (float v : { 0.0f, 1.0f })
        {
            const auto expected = a->getText (v, 64), shown = b->getText (v, 64);
            if (expected.containsOnly ("-+.0123456789"))
                EXPECT_NEAR (shown.getDoubleValue(), expected.getDoubleValue(), 1e-3) << v;
            else
                EXPECT_EQ (shown, expected) << v;
        }
        // Choices and switches carry their names (the LV2's scale points).
        if (a->getNumSteps() <= 6)
        {
            const auto names = b->getAllValueStrings();
            ASSERT_EQ (names.size(), a->getNumSteps());
            for (int step = 0; step < names.size(); ++step)
                EXPECT_EQ (names[step], a->getText ((float) step / (float) (names.size() - 1), 64));
        }
    }
}

TEST_F (HostedKelvaneLv2, ReportsTheLatencyAndRestoresItsState)
{
    lv2->setPlayConfigDetails (2, 2, 48000.0, 512);
    lv2->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const auto processOneBlock = [&] (juce::AudioPluginInstance& p) { block.clear(); p.processBlock (block, midi); };
    processOneBlock (*lv2);
    EXPECT_EQ (lv2->getLatencySamples(), 150);

    // The host's saved state (the plug-in's own block inside) restores the parameters.
    auto& drive = *lv2->getParameters()[2];
    drive.setValueNotifyingHost (0.9f);
    processOneBlock (*lv2);   // an LV2 host sends parameter changes with the next block
    juce::MemoryBlock saved;
    lv2->getStateInformation (saved);

    auto reopened = create();
    ASSERT_NE (reopened, nullptr);
    reopened->prepareToPlay (48000.0, 512);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());
    processOneBlock (*reopened);
    EXPECT_FLOAT_EQ (reopened->getParameters()[2]->getValue(), drive.getValue());
}

TEST_F (HostedKelvaneLv2, TheFinishAndEveryParameterTravelInTheHostsSavedState)
{
    // An LV2 host keeps the plug-in's own state block (base64, as the plug-in stores it) in its
    // saved preset. A preset holding a block with every parameter changed and the walnut finish
    // must come back out of a new instance unchanged.
    lv2->prepareToPlay (48000.0, 512);
    const auto preset = presetHolding (StateFixtures::stateWithEveryParameterChanged());
    ASSERT_TRUE (preset.isNotEmpty());

    auto reopened = create();
    ASSERT_NE (reopened, nullptr);
    reopened->prepareToPlay (48000.0, 512);
    reopened->setStateInformation (preset.toRawUTF8(), (int) preset.getNumBytesAsUTF8());

    juce::MemoryBlock resaved;
    reopened->getStateInformation (resaved);
    const auto resavedText = resaved.toString();
    const auto from = resavedText.indexOf (stateKey) + stateKey.length();
    juce::MemoryBlock inner;
    ASSERT_TRUE (inner.fromBase64Encoding (resavedText.substring (from, resavedText.indexOf (from, "\""))));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->getBoolAttribute (StateProperty::walnut));
    for (auto [id, value] : StateFixtures::everyParameterChanged)
    {
        const auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_NEAR (param->getDoubleAttribute ("value"), value, 1e-4) << id;
    }
}

TEST_F (HostedKelvaneLv2, SoundsSampleForSampleLikeTheVst3WithEveryParameterChanged)
{
    const double rate = 48000.0;
    const int blockSize = 512;
    const auto settings = StateFixtures::stateWithEveryParameterChanged();

    auto& vst3 = plugin();
    Vst3Host::prepare (vst3, rate, blockSize);
    const auto wrapped = Vst3Host::wrapComponentState (settings);
    vst3.setStateInformation (wrapped.getData(), (int) wrapped.getSize());

    lv2->setPlayConfigDetails (2, 2, rate, blockSize);
    lv2->prepareToPlay (rate, blockSize);
    const auto preset = presetHolding (settings);
    ASSERT_TRUE (preset.isNotEmpty());
    lv2->setStateInformation (preset.toRawUTF8(), (int) preset.getNumBytesAsUTF8());

    // Loud enough for KEL AI to listen and take a result, so its values reach the sound too.
    const auto song = Songs::make ({ { 1.0, -30.0f, -60.0f }, { 5.0, -14.0f, -60.0f }, { 1.0, -40.0f, -55.0f } }, rate);
    juce::AudioBuffer<float> a (song), b (song);
    juce::MidiBuffer midi;
    for (int start = 0; start + blockSize <= song.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> blockA (a.getArrayOfWritePointers(), 2, start, blockSize);
        juce::AudioBuffer<float> blockB (b.getArrayOfWritePointers(), 2, start, blockSize);
        vst3.processBlock (blockA, midi);
        lv2->processBlock (blockB, midi);
    }
    EXPECT_EQ (Signals::maxAbsDifference (a, b), 0.0f);
    EXPECT_GT (Signals::maxAbsDifference (a, song), 0.01f);   // the settings did change the sound
}
