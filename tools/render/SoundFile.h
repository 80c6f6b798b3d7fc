#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <memory>
#include <vector>

// libsndfile's handle, closed when dropped.
struct SoundFileCloser { void operator() (SNDFILE* f) const { sf_close (f); } };
using SoundFileHandle = std::unique_ptr<SNDFILE, SoundFileCloser>;

// The text tags a file carries (title, artist, album, date, comment, ...), by libsndfile's
// SF_STR_* kind.
struct SoundFileTags
{
    std::vector<std::pair<int, juce::String>> entries;

    static SoundFileTags readFrom (SNDFILE* file);
    // Each tag the output's format can hold; the others are left out.
    void writeTo (SNDFILE* file) const;
    juce::String get (int kind) const;
};

// A file's bytes in memory as libsndfile's virtual I/O sees them: read from a block, or
// written into a growing one (in-memory encodes for the codec check, the fuzz target).
class MemoryAudioFile
{
public:
    MemoryAudioFile() = default;
    explicit MemoryAudioFile (const void* data, size_t size);

    SF_VIRTUAL_IO* io() noexcept { return &callbacks; }
    const std::vector<char>& bytes() const noexcept { return data; }

private:
    static SF_VIRTUAL_IO makeCallbacks();

    std::vector<char> data;
    sf_count_t position = 0;
    SF_VIRTUAL_IO callbacks = makeCallbacks();
};

// A file for libsndfile to read made of a header held here followed by a stretch of another
// stream (an RF64 file's audio behind a header of our own making).
class SplicedAudioFile
{
public:
    SplicedAudioFile (std::vector<char> head, juce::InputStream& body, juce::int64 bodyStart, juce::int64 bodyLength);

    SF_VIRTUAL_IO* io() noexcept { return &callbacks; }

private:
    static SF_VIRTUAL_IO makeCallbacks();
    sf_count_t read (char* into, sf_count_t count);

    std::vector<char> head;
    juce::InputStream& body;
    juce::int64 bodyStart, bodyLength;
    sf_count_t position = 0;
    SF_VIRTUAL_IO callbacks = makeCallbacks();
};
