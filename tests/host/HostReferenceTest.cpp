#include "HostFixture.h"
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "../support/Ebur128Reference.h"
#include "../support/MatchFixtures.h"
#include "../support/StateFixtures.h"
#include "../support/TempFolder.h"
#include "../support/ToolRun.h"
#include "../support/WavFiles.h"

// The plug-in in a host and the renderer, mastering the same mix toward the same reference:
// the host bounces it offline after playing it once (KEL AI and the match have heard it), the
// renderer listens first and renders. They must land alike in loudness and balance.
namespace
{
    // The plug-in's state with the reference, KEL AI and Auto Listen on, as a project keeps it.
    juce::MemoryBlock stateWithReference (const ReferenceFingerprint& reference)
    {
        KelvaneProcessor source;
        StateFixtures::setRealValue (source, ParamId::kel, 1.0f);
        StateFixtures::setRealValue (source, ParamId::kelauto, 1.0f);
        source.setReference (reference);
        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }

    juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& song)
    {
        auto out = song;
        juce::MidiBuffer midi;
        for (int start = 0; start < out.getNumSamples(); start += 512)
        {
            const int n = std::min (512, out.getNumSamples() - start);
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, n);
            plugin.processBlock (view, midi);
        }
        return out;
    }
}

TEST_F (HostedKelvane, ABounceTowardAReferenceAgreesWithTheRenderer)
{
    using namespace MatchFixtures;
    const auto original = MatchFixtures::original();
    const auto reference = fingerprintOf (original);
    const auto mix = degraded (original);
    const auto dir = makeTempFolder ("kelvane-host-reference");
    writeWav (dir.getChildFile ("original.wav"), original, rate);
    writeWav (dir.getChildFile ("mix.wav"), mix, rate);

    const auto run = runTool (KELVANE_RENDER_TOOL, { dir.getChildFile ("mix.wav").getFullPathName(),
                                                     dir.getChildFile ("rendered.wav").getFullPathName(), "--float",
                                                     "--reference", dir.getChildFile ("original.wav").getFullPathName(),
                                                     "--set", "kel=on" }, true);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto rendered = readAudio (dir.getChildFile ("rendered.wav"));

    const auto state = Vst3Host::wrapComponentState (stateWithReference (reference));
    plugin().setNonRealtime (true);   // a bounce: the match is designed at each window's end
    plugin().setStateInformation (state.getData(), (int) state.getSize());
    plugin().prepareToPlay (rate, 512);
    play (plugin(), mix);             // heard once
    auto bounced = play (plugin(), mix);

    // The bounce without the plug-in's latency, as the renderer delivers it.
    const int latency = plugin().getLatencySamples();
    juce::AudioBuffer<float> aligned (2, bounced.getNumSamples() - latency);
    for (int c = 0; c < 2; ++c)
        aligned.copyFrom (c, 0, bounced, c, latency, aligned.getNumSamples());
    juce::AudioBuffer<float> renderedPart (2, aligned.getNumSamples());
    for (int c = 0; c < 2; ++c)
        renderedPart.copyFrom (c, 0, rendered, c, 0, aligned.getNumSamples());

    EXPECT_NEAR (Ebur128Reference::integratedLufs (aligned, rate), Ebur128Reference::integratedLufs (renderedPart, rate), 0.5);
    const auto hosted = fingerprintOf (aligned), offline = fingerprintOf (renderedPart);
    const int from = ThirdOctaveBands::bandOf (63.0), to = ThirdOctaveBands::bandOf (16000.0);
    double mean = 0.0;
    for (int b = from; b <= to; ++b)
        mean += (hosted.midDb[(size_t) b] - offline.midDb[(size_t) b]) / (to - from + 1);
    for (int b = from; b <= to; ++b)
    {
        EXPECT_NEAR (hosted.midDb[(size_t) b] - offline.midDb[(size_t) b], mean, 0.5) << ThirdOctaveBands::centreHz (b) << " Hz, mid";
        EXPECT_NEAR (hosted.sideDb[(size_t) b] - offline.sideDb[(size_t) b], mean, 0.5) << ThirdOctaveBands::centreHz (b) << " Hz, side";
    }
    dir.deleteRecursively();
}
