#include "SoundFile.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstring>

namespace
{
    // A tag as the file holds it: UTF-8 when it is well-formed, else (older WAV and AIFF
    // files) one character per byte, as Latin-1. JUCE's UTF-8 decoder must never see bytes
    // that are not UTF-8: it reads past their end.
    juce::String tagText (const char* bytes)
    {
        const auto length = std::strlen (bytes);
        if (Utf8::isWellFormed (bytes, length))
            return juce::String::fromUTF8 (bytes, (int) length);
        juce::String latin1;
        latin1.preallocateBytes (length * 2);
        for (size_t i = 0; i < length; ++i)
            latin1 += juce::String::charToString ((juce::juce_wchar) (unsigned char) bytes[i]);
        return latin1;
    }
}

SoundFileTags SoundFileTags::readFrom (SNDFILE* file)
{
    SoundFileTags tags;
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
        if (const char* text = sf_get_string (file, kind); text != nullptr && *text != 0)
            tags.entries.push_back ({ kind, tagText (text) });
    return tags;
}

void SoundFileTags::writeTo (SNDFILE* file) const
{
    for (const auto& [kind, text] : entries)
        sf_set_string (file, kind, text.toRawUTF8());   // a format without the field refuses it
}

juce::String SoundFileTags::get (int kind) const
{
    for (const auto& [k, text] : entries)
        if (k == kind)
            return text;
    return {};
}

MemoryAudioFile::MemoryAudioFile (const void* bytes, size_t size)
    : data (static_cast<const char*> (bytes), static_cast<const char*> (bytes) + size)
{
}

SF_VIRTUAL_IO MemoryAudioFile::makeCallbacks()
{
    SF_VIRTUAL_IO io {};
    io.get_filelen = [] (void* user) -> sf_count_t { return (sf_count_t) static_cast<MemoryAudioFile*> (user)->data.size(); };
    io.seek = [] (sf_count_t offset, int whence, void* user) -> sf_count_t
    {
        auto& m = *static_cast<MemoryAudioFile*> (user);
        const sf_count_t base = whence == SEEK_CUR ? m.position : whence == SEEK_END ? (sf_count_t) m.data.size() : 0;
        m.position = std::max<sf_count_t> (0, base + offset);
        return m.position;
    };
    io.read = [] (void* ptr, sf_count_t count, void* user) -> sf_count_t
    {
        auto& m = *static_cast<MemoryAudioFile*> (user);
        const auto available = std::max<sf_count_t> (0, (sf_count_t) m.data.size() - m.position);
        const auto n = std::min (count, available);
        if (n > 0)
            std::memcpy (ptr, m.data.data() + m.position, (size_t) n);
        m.position += n;
        return n;
    };
    io.write = [] (const void* ptr, sf_count_t count, void* user) -> sf_count_t
    {
        auto& m = *static_cast<MemoryAudioFile*> (user);
        const auto end = (size_t) (m.position + count);
        if (end > m.data.size())
            m.data.resize (end);
        std::memcpy (m.data.data() + m.position, ptr, (size_t) count);
        m.position += count;
        return count;
    };
    io.tell = [] (void* user) -> sf_count_t { return static_cast<MemoryAudioFile*> (user)->position; };
    return io;
}

SplicedAudioFile::SplicedAudioFile (std::vector<char> headBytes, juce::InputStream& bodyStream, juce::int64 start, juce::int64 length)
    : head (std::move (headBytes)), body (bodyStream), bodyStart (start), bodyLength (length)
{
}

sf_count_t SplicedAudioFile::read (char* into, sf_count_t count)
{
    sf_count_t done = 0;
    const auto headSize = (sf_count_t) head.size();
    if (position < headSize)
    {
        done = std::min (count, headSize - position);
        std::memcpy (into, head.data() + position, (size_t) done);
    }
    const auto inBody = std::min<sf_count_t> (count - done, headSize + bodyLength - (position + done));
    if (inBody > 0)
    {
        body.setPosition (bodyStart + position + done - headSize);
        // InputStream::read takes an int; larger requests are served in pieces.
        sf_count_t got = 0;
        while (got < inBody)
        {
            const auto n = body.read (into + done + got, (int) std::min<sf_count_t> (inBody - got, 1 << 30));
            if (n <= 0)
                break;
            got += n;
        }
        done += got;
    }
    position += done;
    return done;
}

SF_VIRTUAL_IO SplicedAudioFile::makeCallbacks()
{
    SF_VIRTUAL_IO io {};
    io.get_filelen = [] (void* user) -> sf_count_t
    {
        auto& s = *static_cast<SplicedAudioFile*> (user);
        return (sf_count_t) s.head.size() + s.bodyLength;
    };
    io.seek = [] (sf_count_t offset, int whence, void* user) -> sf_count_t
    {
        auto& s = *static_cast<SplicedAudioFile*> (user);
        const sf_count_t base = whence == SEEK_CUR ? s.position : whence == SEEK_END ? (sf_count_t) s.head.size() + s.bodyLength : 0;
        s.position = std::max<sf_count_t> (0, base + offset);
        return s.position;
    };
    io.read = [] (void* ptr, sf_count_t count, void* user) -> sf_count_t
    {
        return static_cast<SplicedAudioFile*> (user)->read (static_cast<char*> (ptr), count);
    };
    io.write = [] (const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [] (void* user) -> sf_count_t { return static_cast<SplicedAudioFile*> (user)->position; };
    return io;
}
