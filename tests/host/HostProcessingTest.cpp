#include "HostFixture.h"
#include "../support/Signals.h"
#include "mastering/TargetMode.h"
#include "../support/Ebur128Reference.h"
#include "../support/Songs.h"

#include <limits>
#include <thread>

namespace
{
    // Splits audio into consecutive views of at most block samples, the last one shorter, and
    // processes each in place, so 8192 samples in blocks of 2048 make four calls. One empty
    // MidiBuffer serves every call.
    void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int block)
    {
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += block)
        {
            const int n = juce::jmin (block, audio.getNumSamples() - start);
            juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
            plugin.processBlock (view, midi);
        }
    }

    // Fails on the first sample that is NaN, infinite or larger in magnitude than limit; a NaN
    // fails the finiteness test before the comparison is reached.
    bool allFiniteAndBelow (const juce::AudioBuffer<float>& audio, float limit)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (! std::isfinite (audio.getSample (c, i)) || std::abs (audio.getSample (c, i)) > limit)
                    return false;
        return true;
    }
}

TEST_F (HostedKelvane, HostBypassOutputsTheInputDelayedByTheLatency)
{
    Vst3Host::prepare (plugin(), 48000.0, 512);
    const int latency = plugin().getLatencySamples();

    // A second of unbypassed noise first fills the plug-in's internal state, so bypass is switched
    // on mid-stream.
    auto before = Signals::noise (2, 48000, 0.5f, 21);
    processInBlocks (plugin(), before, 512);

    plugin().getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto input = Signals::noise (2, 48000, 0.5f, 22);
    auto out = input;
    processInBlocks (plugin(), out, 512);

    // Skips 960 + 512 = 1472 samples, then compares out from 1472 + latency against input from
    // 1472 over the rest of the second; an exact zero difference means bypassed output is the
    // input delayed by the latency.
    const int settle = 960 + 512;
    EXPECT_EQ (Signals::maxAbsDifference (out, input, settle + latency, settle, 48000 - settle - latency), 0.0f);
}

TEST_F (HostedKelvane, ProcessesAtEveryRateAndBlockSizeWhileParametersAreFuzzed)
{
    // A fixed seed makes the sequence of block lengths the same on every run; the automation
    // thread's timing still varies.
    std::mt19937 rng (5);
    const auto& params = plugin().getParameters();

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int prepared : { 64, 512, 1024 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << prepared);
            plugin().releaseResources();
            Vst3Host::prepare (plugin(), rate, prepared);

            std::atomic<bool> running { true };
            std::thread automation ([&] {
                std::mt19937 threadRng (7);
                while (running.load())
                {
                    // Taking the index modulo size minus one never picks the last parameter, the
                    // bypass, so the audio keeps going through processing.
                    auto* p = params[(int) (threadRng() % (unsigned) (params.size() - 1))];
                    p->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (threadRng));
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                }
            });

            auto audio = Signals::noise (2, (int) rate, 1.0f, (unsigned) prepared);
            juce::MidiBuffer midi;
            for (int start = 0; start < audio.getNumSamples();)
            {
                // Block lengths are random from 1 up to the prepared size, clipped at the end of
                // the buffer; prepared 64 gives lengths of 1 to 64.
                const int n = juce::jmin (1 + (int) (rng() % (unsigned) prepared), audio.getNumSamples() - start);
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), 2, start, n);
                plugin().processBlock (view, midi);
                start += n;
            }

            running = false;
            automation.join();
            // A full-scale input at +12 dB in and +12 dB out can reach 16 on the unlimited dry
            // path, and the oversampling filters' overshoot on full-scale noise adds more than
            // half again (24.6 seen); the check is for blow-ups, not for that margin.
            EXPECT_TRUE (allFiniteAndBelow (audio, 40.0f)) << "peak " << audio.getMagnitude (0, audio.getNumSamples());
        }
    }
}

TEST_F (HostedKelvane, ABlockLargerThanPreparedSoundsLikePreparedBlocks)
{
    const auto input = Signals::noise (2, 8192, 0.8f, 31);

    Vst3Host::prepare (plugin(), 44100.0, 256);
    auto oversized = input;
    processInBlocks (plugin(), oversized, 2048);

    // A second, freshly loaded instance gives a reference with no history from the oversized run.
    auto second = Vst3Host::load (bundle(), 44100.0, 256);
    ASSERT_NE (second.instance, nullptr) << second.error;
    Vst3Host::prepare (*second.instance, 44100.0, 256);
    auto reference = input;
    processInBlocks (*second.instance, reference, 256);

    EXPECT_LT (Signals::maxAbsDifference (oversized, reference), 1e-6f);
    EXPECT_TRUE (allFiniteAndBelow (oversized, 2.0f));
}

TEST_F (HostedKelvane, MonoLayoutProcesses)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (plugin().setBusesLayout (mono));
    Vst3Host::prepare (plugin(), 48000.0, 512);

    auto audio = Signals::sine (1, 48000, 440.0, 48000.0, 0.5f);
    processInBlocks (plugin(), audio, 512);
    EXPECT_TRUE (allFiniteAndBelow (audio, 1.0f));
    // The second half of the output must still carry the sine above 0.3, so the mono path is not
    // muted.
    EXPECT_GT (audio.getMagnitude (0, 24000, 24000), 0.3f);
}

TEST_F (HostedKelvane, EveryTargetHoldsItsCeilingAndReachesIt)
{
    auto* mode = parameterNamed ("Mode");
    for (int index = 0; index < 6; ++index)
    {
        // The table's order matches the Mode choices, so index / 5 below selects this entry's
        // mode.
        const auto& target = targetModeTable[(size_t) index];
        SCOPED_TRACE (target.name);
        plugin().releaseResources();
        mode->setValueNotifyingHost ((float) index / 5.0f);
        Vst3Host::prepare (plugin(), 48000.0, 512);

        // A hot, dense programme: loud noise under a low sine.
        auto audio = Signals::noise (2, 96000, 0.7f, 70 + (unsigned) index);
        const auto bass = Signals::sine (2, 96000, 60.0, 48000.0, 0.5f);
        for (int c = 0; c < 2; ++c)
            audio.addFrom (c, 0, bass, c, 0, 96000);
        processInBlocks (plugin(), audio, 512);

        // The peak must lie within 0.1 dB below a ceiling set 0.5 dB under the target; a
        // peakTargetDb of -1 allows only -1.6 to -1.5 dBFS.
        const float ceiling = juce::Decibels::decibelsToGain (target.peakTargetDb - 0.5f);
        const float peak = audio.getMagnitude (0, audio.getNumSamples());
        EXPECT_LE (peak, ceiling);
        EXPECT_GT (peak, ceiling * juce::Decibels::decibelsToGain (-0.1f));
    }
}

TEST_F (HostedKelvane, AutoListenBringsAQuietSongTowardTheStreamingTarget)
{
    const double rate = 48000.0;
    const auto song = Songs::make ({ { 6.0, -26.0f }, { 22.0, -22.0f } }, rate);
    const int tail = (int) (8.0 * rate);

    auto masteredLoudness = [&] (bool kel) {
        auto hosted = Vst3Host::load (bundle(), rate, 512);
        EXPECT_NE (hosted.instance, nullptr) << hosted.error;
        for (auto* p : hosted.instance->getParameters())
        {
            // A normalised 1.0 selects the last Mode choice, Streaming.
            if (p->getName (64) == "Mode")            p->setValueNotifyingHost (1.0f);   // Streaming
            if (p->getName (64) == "Kel AI Remaster") p->setValueNotifyingHost (kel ? 1.0f : 0.0f);
        }
        Vst3Host::prepare (*hosted.instance, rate, 512);
        auto audio = song;
        processInBlocks (*hosted.instance, audio, 512);
        hosted.instance->releaseResources();
        return Ebur128Reference::integratedLufs (audio, rate, audio.getNumSamples() - tail);
    };

    const double off = masteredLoudness (false);
    const double on = masteredLoudness (true);
    // The unassisted master must stay below -17 LUFS, so there is room left to show an
    // improvement.
    EXPECT_LT (off, -17.0);
    // With KEL AI on, the distance from -14 LUFS must shrink below 60 % of the off distance; off
    // at -20 gives 6, so on must fall between -17.6 and -10.4.
    EXPECT_LT (std::abs (on + 14.0), 0.6 * std::abs (off + 14.0)) << "off " << off << " LUFS, on " << on << " LUFS";
}

TEST_F (HostedKelvane, TinyBlocksSoundExactlyLikeLargeOnesInEveryMode)
{
    // Hosts send blocks of one or two samples at automation points and loop ends.
    const auto song = Songs::make ({ { 0.4, -38.0f, -60.0f }, { 1.0, -16.0f, -60.0f }, { 1.0, -8.0f, -60.0f } }, 44100.0);
    for (int mode = 0; mode < numTargetModes; ++mode)
    {
        for (bool kel : { false, true })
        {
            // Each run loads a fresh instance so no run inherits state from the one before; Auto
            // Listen is forced off and De-Hiss and Revive are set to 0.35.
            const auto run = [&] (int block) {
                auto instance = Vst3Host::load (bundle(), 44100.0, 512);
                auto& p = *instance.instance;
                for (auto* param : p.getParameters())
                {
                    const auto name = param->getName (64);
                    // Normalises the mode index across the choices, so the last mode maps to 1.0.
                    if (name == "Mode") param->setValueNotifyingHost ((float) mode / (float) (numTargetModes - 1));
                    if (name == "Kel AI Remaster") param->setValueNotifyingHost (kel ? 1.0f : 0.0f);
                    if (name == "Kel Auto Listen") param->setValueNotifyingHost (0.0f);
                    if (name == "De-Hiss" || name == "Revive") param->setValueNotifyingHost (0.35f);
                }
                Vst3Host::prepare (p, 44100.0, 512);
                auto audio = song;
                processInBlocks (p, audio, block);
                return audio;
            };
            const auto expected = run (512);
            for (int block : { 1, 2 })
                EXPECT_EQ (Signals::maxAbsDifference (run (block), expected), 0.0f)
                    << targetModeTable[(size_t) mode].name << (kel ? ", KEL AI on" : "") << ", blocks of " << block;
        }
    }
}

TEST_F (HostedKelvane, ANaNBurstFromTheHostIsSilencedAndForgotten)
{
    // Ten NaN samples one second into a song, as a faulty plug-in upstream would pass them:
    // the output stays finite and is the undamaged song's again within a second.
    const double rate = 48000.0;
    const auto song = Songs::make ({ { 1.5, -24.0f, -60.0f }, { 3.0, -12.0f, -60.0f } }, rate);
    const auto master = [&] (const juce::AudioBuffer<float>& input) {
        auto hosted = Vst3Host::load (bundle(), rate, 512);
        EXPECT_NE (hosted.instance, nullptr) << hosted.error;
        for (auto* p : hosted.instance->getParameters())
            if (p->getName (64) == "Kel AI Remaster")
                p->setValueNotifyingHost (1.0f);
        Vst3Host::prepare (*hosted.instance, rate, 512);
        auto audio = input;
        processInBlocks (*hosted.instance, audio, 512);
        hosted.instance->releaseResources();
        return audio;
    };

    auto damaged = song;
    // Ten NaN samples at indices 48000 to 48009, one second in at 48 kHz, on the first channel
    // only.
    for (int i = 48000; i < 48010; ++i)
        damaged.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
    const auto expected = master (song), got = master (damaged);

    EXPECT_TRUE (allFiniteAndBelow (got, 1.0f));
    // Comparison starts 48010 + 48000 = 96010 samples in, one second after the burst ends; the
    // magnitude check there shows the output was not simply muted.
    const int settled = 48010 + (int) rate;
    EXPECT_LT (Signals::maxAbsDifference (got, expected, settled, settled), 1.0e-3f);
    EXPECT_GT (got.getMagnitude (0, settled, got.getNumSamples() - settled), 0.1f);
}
