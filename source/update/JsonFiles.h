#pragma once

#include <juce_core/juce_core.h>

// The shared update folder and its JSON files. Several plug-in instances, in one process or
// many, share the folder; the named state lock lets one at a time touch the files.
namespace qvupdate
{
    // QUORVEL_UPDATE_DIR when set to an absolute path, else Quorvel/Updates in the user's
    // application-data folder; created when missing.
    juce::File updatesFolder();
    juce::File feedCacheFile();   // feed.json
    juce::File stateFile();       // state.json

    // The process's handle on the named lock "QuorvelUpdatesState".
    juce::InterProcessLock& stateLock();

    // Documents JUCE's parser cannot take safely are refused unread: it recurses once per
    // nesting level, and gathers a number's leading digits in a 64-bit integer without a
    // check (undefined behaviour past 18 digits).
    inline constexpr int maximumJsonNesting = 64;
    inline constexpr int maximumJsonIntegerDigits = 18;
    bool isSafeForJuceParser (const juce::String& jsonText) noexcept;

    // A JSON object proper (var::isObject() is also true for arrays).
    inline bool isJsonObject (const juce::var& v) { return v.getDynamicObject() != nullptr; }

    // Parsed JSON, or void when the text is not JSON or not safe for JUCE's parser.
    juce::var parseJson (const juce::String& text);

    // Parsed JSON from raw bytes (a download or a file's contents), or void when they are not
    // text, not JSON, nest too deep or exceed the size limit.
    inline constexpr int maximumJsonBytes = 2 * 1024 * 1024;
    juce::var parseJsonBytes (const void* data, size_t size);

    // The parsed file when it exists and is at most 2 MiB, else void.
    juce::var readJsonFile (const juce::File& file);

    // Writes JSON text with CR LF line ends through a hidden temporary file that then
    // replaces the target, so readers see the old or the new file, never a partial one.
    void writeJsonFile (const juce::File& file, const juce::var& value);
}
