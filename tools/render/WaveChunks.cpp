#include "WaveChunks.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace
{
    constexpr juce::uint32 sizeFromDs64 = 0xffffffffu;
    // Bounds on what is copied into the made header: any real fmt chunk, and tags.
    constexpr juce::uint64 largestFormatChunk = 4096, largestTagChunks = 1 << 20;

    struct Chunk
    {
        char id[4] {};
        juce::int64 start = 0;    // of its contents
        juce::uint64 size = 0;    // as its header says

        bool is (const char* name) const { return std::string_view (id, 4) == name; }
    };

    juce::int64 next (const Chunk& c) { return c.start + (juce::int64) c.size + (juce::int64) (c.size & 1); }

    void append (std::vector<char>& to, std::string_view bytes) { to.insert (to.end(), bytes.begin(), bytes.end()); }

    template <typename Int>
    void appendLittleEndian (std::vector<char>& to, Int value)
    {
        for (size_t i = 0; i < sizeof (Int); ++i)
            to.push_back ((char) (((juce::uint64) value >> (8 * i)) & 0xff));
    }

    bool appendChunkOf (std::vector<char>& to, juce::InputStream& in, const Chunk& c)
    {
        const auto from = to.size();
        append (to, std::string_view (c.id, 4));
        appendLittleEndian (to, (juce::uint32) c.size);
        to.resize (to.size() + (size_t) c.size + (size_t) (c.size & 1), 0);
        in.setPosition (c.start);
        return in.read (to.data() + from + 8, (int) c.size) == (int) c.size;
    }

    // libsndfile 1.2.0 walks a LIST chunk's subchunks adding their sizes in 32 bits; a size near
    // 4 GB wraps the sum and sends it round for ever (found by fuzzing). A subchunk that claims
    // more than its LIST holds is damage. (A missing pad byte at the end is a common slip that
    // libsndfile takes in its stride, so it passes.)
    bool listHoldsTogether (juce::InputStream& in, const Chunk& list)
    {
        juce::uint64 at = 0;
        while (at + 4 <= list.size)
        {
            char id[4] {};
            in.setPosition (list.start + (juce::int64) at);
            in.read (id, 4);
            at += 4;
            const std::string_view name (id, 4);
            if (name == "INFO" || name == "adtl")
                continue;   // list types, without a size
            if (name == "data" || name == "exif" || name == std::string_view ("\0\0\0\0", 4))
                return true;   // libsndfile reads no further in this list
            if (at + 4 > list.size)
                return false;
            const auto size = (juce::uint64) (juce::uint32) in.readInt();
            at += 4;
            if (size > list.size - at)
                return false;
            at += size + (size & 1);
        }
        return true;
    }

    WaveChunks damaged() { WaveChunks w; w.verdict = WaveChunks::Verdict::damaged; return w; }
}

WaveChunks WaveChunks::walk (juce::InputStream& in)
{
    const auto length = in.getTotalLength();
    char head[12] {};
    WaveChunks result;
    if (length < 12 || in.read (head, 12) != 12 || std::string_view (head + 8, 4) != "WAVE")
        return result;
    const std::string_view form (head, 4);
    const bool sixtyFour = form == "RF64" || form == "BW64";
    if (form != "RIFF" && ! sixtyFour)
        return result;

    const auto readChunk = [&] (juce::int64 position) -> std::optional<Chunk>
    {
        Chunk c;
        in.setPosition (position);
        if (position + 8 > length || in.read (c.id, 4) != 4)
            return std::nullopt;
        c.start = position + 8;
        c.size = (juce::uint64) (juce::uint32) in.readInt();
        return c;
    };
    const auto fits = [&] (const Chunk& c) { return c.size <= (juce::uint64) (length - c.start); };

    juce::int64 dataSize64 = 0, frames64 = 0;
    std::optional<Chunk> format, data;
    std::vector<Chunk> tags;
    juce::uint64 tagBytes = 0;
    // A LIST that holds together is kept for the tags, while they stay within bounds; false
    // for one that does not.
    const auto takeList = [&] (const Chunk& c)
    {
        if (! listHoldsTogether (in, c))
            return false;
        if (tagBytes + c.size <= largestTagChunks)
            tags.push_back (c), tagBytes += c.size;
        return true;
    };
    for (juce::int64 position = 12;;)
    {
        auto c = readChunk (position);
        if (! c)
            return result.verdict = Verdict::fits, result;   // no audio: libsndfile says so
        if (sixtyFour && position == 12)
        {
            // The 64-bit sizes come first, in a chunk of at least their 28 bytes.
            if (! c->is ("ds64") || c->size < 28 || ! fits (*c))
                return damaged();
            in.readInt64();   // the RIFF size, made again below
            dataSize64 = in.readInt64();
            frames64 = in.readInt64();
        }
        if (c->is ("data"))
        {
            if (sixtyFour && c->size == sizeFromDs64)
                c->size = (juce::uint64) std::max<juce::int64> (dataSize64, -1);   // -1: never fits
            if (! fits (*c))
                return damaged();
            data = c;
            break;
        }
        if (! fits (*c) || (c->is ("LIST") && ! takeList (*c)))
            return damaged();
        if (c->is ("fmt ") && c->size <= largestFormatChunk)
            format = c;
        position = next (*c);
    }

    // Tags often follow the audio, and libsndfile reads on past it: the chunks there are
    // walked while they are whole.
    for (auto position = next (*data); auto c = readChunk (position); position = next (*c))
    {
        if (! fits (*c))
            break;
        if (c->is ("LIST") && ! takeList (*c))
            return damaged();
    }

    result.verdict = Verdict::fits;
    if (! sixtyFour)
        return result;
    if (! format)
        return damaged();

    auto& h = result.rf64Head;
    append (h, std::string_view ("RF64\xff\xff\xff\xffWAVEds64", 16));
    appendLittleEndian (h, (juce::uint32) 28);
    const auto riffSizeAt = h.size();
    appendLittleEndian (h, (juce::int64) 0);
    appendLittleEndian (h, (juce::int64) data->size);
    appendLittleEndian (h, frames64);
    appendLittleEndian (h, (juce::uint32) 0);   // no table
    bool whole = appendChunkOf (h, in, *format);
    for (const auto& t : tags)
        whole = whole && appendChunkOf (h, in, t);
    if (! whole)
        return damaged();
    append (h, std::string_view ("data\xff\xff\xff\xff", 8));
    const auto riffSize = (juce::int64) h.size() - 8 + (juce::int64) data->size;
    for (size_t i = 0; i < 8; ++i)
        h[riffSizeAt + i] = (char) (((juce::uint64) riffSize >> (8 * i)) & 0xff);

    result.audioStart = data->start;
    result.audioBytes = (juce::int64) data->size;
    return result;
}
