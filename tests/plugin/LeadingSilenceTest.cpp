// A song masters the same whatever the plug-in ran before it: digital silence before the
// music (a host idling, a pre-roll, a padded file) and time with the transport stopped do not
// move the analysis' windows, so the decisions and the master after the silence are the same.
#include "../support/ProcessorHarness.h"
#include "plugin/ParameterIds.h"
#include "render/DemoProgramme.h"
#include "render/OfflineRender.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int block = 512;

    juce::AudioBuffer<float> withSilenceBefore (const juce::AudioBuffer<float>& song, int silence)
    {
        juce::AudioBuffer<float> padded (song.getNumChannels(), silence + song.getNumSamples());
        padded.clear();
        for (int c = 0; c < song.getNumChannels(); ++c)
            padded.copyFrom (c, silence, song, c, 0, song.getNumSamples());
        return padded;
    }

    // The largest difference between two outputs from where each song started.
    float largestDifference (const juce::AudioBuffer<float>& a, int startA, const juce::AudioBuffer<float>& b, int startB)
    {
        const int n = std::min (a.getNumSamples() - startA, b.getNumSamples() - startB);
        float worst = 0.0f;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                worst = std::max (worst, std::abs (a.getSample (c, startA + i) - b.getSample (c, startB + i)));
        return worst;
    }

    // What KEL AI decided, as the processor publishes it.
    ListenAnalyzer::Result decisions (const KelvaneProcessor& p)
    {
        const auto& t = p.telemetry;
        ListenAnalyzer::Result r;
        r.state = (ListenState) t.listenState.load();
        r.crestDb = t.crestDb.load();
        r.autoTrimDb = t.autoTrimDb.load();
        r.autoDrive = t.autoDrive.load();
        r.autoRevive = t.autoRevive.load();
        r.autoDehiss = t.autoDehiss.load();
        return r;
    }

    struct Master
    {
        juce::AudioBuffer<float> audio;
        ListenAnalyzer::Result analysis;
    };

    // KEL AI on in the target, live (listening while mastering) or listened to first and held,
    // as kelvane-render does.
    Master master (const juce::AudioBuffer<float>& input, double rate, int mode, bool listenFirst)
    {
        ProcessorHarness h (rate, block);
        h.set (ParamId::mode, (float) mode);
        h.set (ParamId::kel, 1.0f);
        if (listenFirst)
        {
            BufferSource source (input, rate);
            listenThrough (source, h.processor, block, {});
            h.processor.setOfflineRenderControls ({ 0.0f, true });
        }
        h.processor.prepareToPlay (rate, block);
        auto out = h.processed (input);
        return { std::move (out), decisions (h.processor) };
    }

    // A play head that says whether the transport runs, as a DAW's does (tempo included).
    struct Transport : juce::AudioPlayHead
    {
        bool playing = false;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setBpm (120.0);
            return info;
        }
    };
}

TEST (LeadingSilence, TheSameSongMastersTheSameAfterAnyAmountOfSilence)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        auto song = makeDemoProgramme (rate);
        song.setSize (2, (int) (16.0 * rate), true);   // intro, verse and the start of the chorus

        for (const bool listenFirst : { false, true })
            for (int mode = 0; mode < numTargetModes; ++mode)
            {
                const auto reference = master (song, rate, mode, listenFirst);
                ASSERT_TRUE (reference.analysis.isRemastered());
                for (const double seconds : { 0.5, 2.0, 5.0213 })
                {
                    SCOPED_TRACE (juce::String (rate) + " Hz, " + targetModeTable[(size_t) mode].name
                                  + (listenFirst ? ", listened first, " : ", live, ") + juce::String (seconds) + " s of silence");
                    const int silence = (int) (seconds * rate);
                    const auto padded = master (withSilenceBefore (song, silence), rate, mode, listenFirst);

                    EXPECT_EQ (padded.analysis.autoTrimDb, reference.analysis.autoTrimDb);
                    EXPECT_EQ (padded.analysis.autoDrive, reference.analysis.autoDrive);
                    EXPECT_EQ (padded.analysis.autoRevive, reference.analysis.autoRevive);
                    EXPECT_EQ (padded.analysis.autoDehiss, reference.analysis.autoDehiss);
                    EXPECT_EQ (padded.analysis.crestDb, reference.analysis.crestDb);
                    EXPECT_LT (largestDifference (padded.audio, silence, reference.audio, 0), 1e-5f);   // -100 dBFS
                }
            }
    }
}

TEST (LeadingSilence, AHostIdlingStoppedThenPlayingMastersAsIfItHadJustStarted)
{
    constexpr double rate = 48000.0;
    auto song = makeDemoProgramme (rate);
    song.setSize (2, (int) (14.0 * rate), true);

    const auto reference = master (song, rate, 5, false);

    // Stopped for 3.3 s with a noisy input (an interface's hiss at -70 dBFS, not digital
    // silence), then the song plays from the start of a block, as hosts start playback.
    const int idle = 310 * block;
    auto input = withSilenceBefore (song, idle);
    juce::Random noise (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < idle; ++i)
            input.setSample (c, i, 3.0e-4f * (noise.nextFloat() * 2.0f - 1.0f));

    Transport transport;
    ProcessorHarness h (rate, block);
    h.set (ParamId::mode, 5.0f);
    h.set (ParamId::kel, 1.0f);
    h.processor.setPlayHead (&transport);
    h.processor.prepareToPlay (rate, block);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> out (input);
    for (int start = 0; start < out.getNumSamples(); start += block)
    {
        const int n = std::min (block, out.getNumSamples() - start);
        transport.playing = start >= idle;
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, n);
        h.processor.processBlock (view, midi);
    }
    const auto& analysis = decisions (h.processor);

    ASSERT_TRUE (reference.analysis.isRemastered());
    EXPECT_EQ (analysis.autoTrimDb, reference.analysis.autoTrimDb);
    EXPECT_EQ (analysis.autoDrive, reference.analysis.autoDrive);
    EXPECT_EQ (analysis.crestDb, reference.analysis.crestDb);
    // The decisions are the same to the bit; the noise leaves the stages' state a little
    // different (digital silence would leave none, as the table above shows), so from a second
    // in the masters agree within -80 dBFS.
    const int settled = (int) (1.0 * rate);
    EXPECT_LT (largestDifference (out, idle + settled, reference.audio, settled), 1e-4f);
}

// JUCE's LV2 wrapper prepares the processor once, when the host instantiates it, with every
// parameter at its default; the host then sets the parameters and runs the plug-in (Ardour runs
// one silent block at once to read the latency, then keeps it running while the transport is
// stopped). A VST3 host prepares again when it starts processing. Both must master alike.
TEST (LeadingSilence, SettingsChangedAfterPrepareMasterAsIfPreparedWithThem)
{
    constexpr double rate = 48000.0;
    auto song = makeDemoProgramme (rate);
    song.setSize (2, (int) (14.0 * rate), true);

    for (int mode : { 0, 5 })
    {
        SCOPED_TRACE (targetModeTable[(size_t) mode].name);
        const auto reference = master (song, rate, mode, false);
        ASSERT_TRUE (reference.analysis.isRemastered());

        ProcessorHarness h (rate, block);
        juce::AudioBuffer<float> probe (2, 1024);
        probe.clear();
        h.run (probe, 1024);
        h.set (ParamId::mode, (float) mode);
        h.set (ParamId::kel, 1.0f);
        const int idle = 200 * block;
        auto out = withSilenceBefore (song, idle);
        h.run (out);
        const auto analysis = decisions (h.processor);

        EXPECT_EQ (analysis.autoTrimDb, reference.analysis.autoTrimDb);
        EXPECT_EQ (analysis.autoDrive, reference.analysis.autoDrive);
        EXPECT_EQ (analysis.autoDehiss, reference.analysis.autoDehiss);
        EXPECT_EQ (analysis.crestDb, reference.analysis.crestDb);
        EXPECT_EQ (largestDifference (out, idle, reference.audio, 0), 0.0f);
    }
}
