/*
 * Reads and writes the user's update settings in state.json under the shared state lock. Each read
 * loads the file afresh, so a change made by another instance takes effect at once. skipVersion
 * reads, changes and writes under a single hold of the lock, so two writers cannot lose each
 * other's entries.
 */
#include "UserState.h"
#include "JsonFiles.h"
#include "Versions.h"

namespace qvupdate
{
    juce::var loadState()
    {
        const juce::InterProcessLock::ScopedLockType hold (stateLock());
        auto state = readJsonFile (stateFile());
        // A missing or non-object file gives an empty object, so lookups on it read as absent.
        return isJsonObject (state) ? state : juce::var (new juce::DynamicObject());
    }

    bool updatesEnabled()
    {
        const auto state = loadState();
        return ! state.hasProperty ("enabled") || (bool) state["enabled"];
    }

    bool isSkipped (const juce::String& productId, const juce::String& version)
    {
        if (productId.isEmpty())
            return false;
        const auto skipped = loadState()["skipped"][juce::Identifier (productId)].toString();
        // A skip covers that version and every older one. With "2.1" skipped, "2.0" and "2.1" are
        // hidden and "2.2" is shown.
        return skipped.isNotEmpty() && compareVersions (skipped, version) >= 0;
    }

    void skipVersion (const juce::String& productId, const juce::String& version)
    {
        if (productId.isEmpty())
            return;

        const juce::InterProcessLock::ScopedLockType hold (stateLock());
        auto state = readJsonFile (stateFile());
        if (! isJsonObject (state))
            state = new juce::DynamicObject();

        auto skipped = state["skipped"];
        if (! isJsonObject (skipped))
        {
            skipped = new juce::DynamicObject();
            state.getDynamicObject()->setProperty ("skipped", skipped);
        }
        skipped.getDynamicObject()->setProperty (productId, version);
        writeJsonFile (stateFile(), state);
    }
}
