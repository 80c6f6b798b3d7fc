#include "ReferenceSlot.h"

ReferenceSlot::ReferenceSlot (Apply applyReference) : apply (std::move (applyReference)) {}

ReferenceSlot::~ReferenceSlot()
{
    cancelPendingUpdate();
    pool.removeAllJobs (true, 30000);
}

void ReferenceSlot::load (const juce::File& file, int songChannels)
{
    const int job = ++generation;
    loading = true;
    pool.addJob ([this, file, songChannels, job] {
        // Only the newest request is read: older ones still queued are skipped.
        if (job != generation.load())
            return;
        auto result = ReferenceLoader::load (file, songChannels);
        {
            const juce::ScopedLock sl (outcomeLock);
            outcome = std::move (result);
            outcomeGeneration = job;
        }
        triggerAsyncUpdate();
    });
}

void ReferenceSlot::handleAsyncUpdate()
{
    ReferenceLoader::Outcome done;
    {
        const juce::ScopedLock sl (outcomeLock);
        if (outcomeGeneration != generation.load())
            return;
        done = std::move (outcome);
        outcomeGeneration = -1;
    }
    loading = false;
    problem = done.problem;
    if (done.fingerprint)
        apply (std::move (done.fingerprint));
}
