#include "SoundFile.h"

#include <algorithm>
#include <cstring>

SoundFileTags SoundFileTags::readFrom (SNDFILE* file)
{
    SoundFileTags tags;
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
        if (const char* text = sf_get_string (file, kind); text != nullptr && *text != 0)
            tags.entries.push_back ({ kind, juce::String::fromUTF8 (text) });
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
