#pragma once

#include "ReferenceLoader.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// The processor's reference: the fingerprint in use, a file being read for the next one, and
// what went wrong with the last attempt. Loading runs on a thread of its own; the outcome is
// handed over on the message thread, where everything else here is used.
class ReferenceSlot : private juce::AsyncUpdater
{
public:
    using Apply = std::function<void (std::optional<ReferenceFingerprint>)>;

    // apply puts a new reference (or none) to use; called on the message thread.
    explicit ReferenceSlot (Apply apply);
    ~ReferenceSlot() override;

    // Reads the file in the background; the reference in use stays until it is read. A later
    // call supersedes an earlier one still reading.
    void load (const juce::File& file, int songChannels);
    bool isLoading() const noexcept { return loading; }

    // The last refusal in words for the readout (the file's name first), or empty.
    const juce::String& getProblem() const noexcept { return problem; }
    void setProblem (juce::String why) { problem = std::move (why); }

private:
    void handleAsyncUpdate() override;

    Apply apply;
    juce::ThreadPool pool { 1 };
    juce::CriticalSection outcomeLock;
    ReferenceLoader::Outcome outcome;   // guarded by outcomeLock
    int outcomeGeneration = -1;         // guarded by outcomeLock
    std::atomic<int> generation { 0 };  // written on the message thread
    bool loading = false;               // message thread
    juce::String problem;               // message thread
};
