#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <thread>

// Plays noise through a processor (our own, or a hosted plug-in) and moves its parameters at
// random, each from a thread of its own, as a host's audio thread and automation do, until
// destroyed. `automated` picks the parameters that may move.
struct AudioAndAutomation
{
    AudioAndAutomation (juce::AudioProcessor& p, std::function<bool (juce::AudioProcessorParameter*)> automated)
        : processor (p), mayMove (std::move (automated))
    {
        audio = std::thread ([this] {
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            juce::Random random (7);
            while (! stop)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        block.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
                processor.processBlock (block, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
        automation = std::thread ([this] {
            juce::Random random (11);
            const auto params = processor.getParameters();
            while (! stop)
            {
                auto* p = params[random.nextInt (params.size())];
                if (mayMove (p))
                    p->setValueNotifyingHost (random.nextFloat());
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~AudioAndAutomation()
    {
        stop = true;
        audio.join();
        automation.join();
    }

    juce::AudioProcessor& processor;
    std::function<bool (juce::AudioProcessorParameter*)> mayMove;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio, automation;
};
