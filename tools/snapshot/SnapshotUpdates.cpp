/*
 * Points the update checker at a fresh temporary folder and a local address, through environment
 * variables set on construction, and removes the folder on destruction. useFeed then either
 * replaces the feed address with a local URL or writes a checked feed file into the cache.
 */
#include "SnapshotUpdates.h"

#include "update/JsonFiles.h"
#include "update/Offer.h"
#include "update/UpdateEndpoint.h"

#include <cstdlib>

namespace
{
// Nothing listens on the discard port: a fetch fails at once and changes nothing.
constexpr const char* noFeed = "http://127.0.0.1:9/updates.json";
}

SnapshotUpdates::SnapshotUpdates()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelvane-snapshot-updates-" + juce::Uuid().toString()))
{
    folder.createDirectory();
    setenv ("QUORVEL_UPDATE_DIR", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("QUORVEL_UPDATE_FEED", noFeed, 1);
}

SnapshotUpdates::~SnapshotUpdates()
{
    folder.deleteRecursively();
}

juce::String SnapshotUpdates::useFeed (const juce::String& feed)
{
    if (feed.startsWith ("http://") || feed.startsWith ("https://"))
    {
        if (! (feed.startsWith ("http://127.0.0.1") || feed.startsWith ("http://localhost")) || ! qvupdate::isAllowedLink (feed))
            return "--feed takes a file or a feed on this machine (http://127.0.0.1:PORT/...), not " + feed;
        setenv ("QUORVEL_UPDATE_FEED", feed.toRawUTF8(), 1);
        return {};
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (feed);
    if (! file.existsAsFile())
        return "no such feed file: " + file.getFullPathName();
    const auto document = qvupdate::parseJson (file.loadFileAsString());
    if (! qvupdate::isValidFeed (document))
        return "not an update feed (a JSON object with \"schema\": 1 and \"products\"): " + file.getFullPathName();

    // Both timestamps are set to now, so the cache reads as attempted and fetched this moment.
    const auto now = juce::Time::currentTimeMillis();
    auto* cache = new juce::DynamicObject();
    cache->setProperty ("attemptedAt", now);
    cache->setProperty ("fetchedAt", now);
    cache->setProperty ("feed", document);
    qvupdate::writeJsonFile (qvupdate::feedCacheFile(), juce::var (cache));
    return {};
}
