#pragma once

#include <juce_core/juce_core.h>

// The update checker as the snapshot sees it: a folder of its own, removed afterwards, and
// never the maker's endpoint. With no feed nothing is on offer. A feed file is put in the
// folder's cache as if just fetched; a feed on this machine (http://127.0.0.1 or localhost)
// is fetched from there by the service as usual.
class SnapshotUpdates
{
public:
    SnapshotUpdates();
    ~SnapshotUpdates();

    // Returns an error text, or an empty string.
    juce::String useFeed (const juce::String& feed);

private:
    juce::File folder;
};
