#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Runs the message loop until the condition holds or the time is up; widgets' timers and
// parameter attachments deliver on it. Returns whether the condition came true. Tests wait on
// outcomes rather than fixed delays, so a busy machine only makes them slower.
inline bool runUntil (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}
