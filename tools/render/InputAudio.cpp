#include "InputAudio.h"
#include "WaveChunks.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace
{
    // FLAC's densest frames hold 65535 samples per channel in about a dozen bytes; no real
    // FLAC file packs more than this many samples per byte.
    constexpr juce::int64 mostFlacSamplesPerByte = 8192;

    InputAudio refuse (const juce::String& message)
    {
        InputAudio a;
        a.error = message;
        return a;
    }

    bool isPcm (int format)
    {
        const int sub = format & SF_FORMAT_SUBMASK;
        return sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_24
            || sub == SF_FORMAT_PCM_32 || sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
    }

    juce::String formatNameOf (int format)
    {
        SF_FORMAT_INFO info {};
        info.format = format & SF_FORMAT_TYPEMASK;
        if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0 && info.name != nullptr)
            return juce::String (info.name).upToFirstOccurrenceOf (" (", false, false);
        return "audio";
    }

    // libsndfile reads a WAV or AIFF whose audio chunk claims more bytes than the file holds
    // up to the file's end, and notes it in its log as "data : <claimed> (should be <actual>)".
    // Such a header is damage (or hostile), and the file is refused, as before.
    bool headerClaimsMoreThanTheFileHolds (SNDFILE* file)
    {
        // The log quotes the file's own bytes (tags among them), which need not be text: it
        // is read as bytes, never through a UTF-8 decoder.
        char log[8192] {};
        sf_command (file, SFC_GET_LOG_INFO, log, sizeof (log) - 1);
        const std::string_view all (log);
        for (size_t start = 0; start < all.size();)
        {
            const auto end = std::min (all.find ('\n', start), all.size());
            auto line = all.substr (start, end - start);
            start = end + 1;
            while (! line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix (1);
            const auto should = line.find ("(should be");
            const auto colon = line.find (':');
            if ((line.substr (0, 4) != "data" && line.substr (0, 4) != "SSND") || should == std::string_view::npos || colon > should)
                continue;
            const auto claimed = std::strtoll (std::string (line.substr (colon + 1, should - colon - 1)).c_str(), nullptr, 10);
            const auto actual = std::strtoll (std::string (line.substr (should + 10)).c_str(), nullptr, 10);
            if (claimed > actual)
                return true;
        }
        return false;
    }

    // Lossy streams only estimate their length; PCM and FLAC headers state it.
    bool lengthIsExact (int format)
    {
        const int major = format & SF_FORMAT_TYPEMASK;
        return major != SF_FORMAT_OGG && major != SF_FORMAT_MPEG;
    }
}

InputAudio InputAudio::load (const juce::File& file)
{
    if (! file.existsAsFile())
        return refuse ("cannot find the input file " + file.getFullPathName());
    juce::FileInputStream in (file);
    const auto chunks = in.openedOk() ? WaveChunks::walk (in) : WaveChunks {};
    if (chunks.verdict == WaveChunks::Verdict::damaged)
        return refuse (file.getFileName() + "'s header promises more than the file holds (damaged or cut short?)");
    if (! chunks.rf64Head.empty())
        return readSpliced (chunks, in, file.getFullPathName());
    SF_INFO info {};
    SoundFileHandle handle (sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info));
    if (handle == nullptr)
        return refuse ("cannot read " + file.getFullPathName() + " as audio (" + juce::String (sf_strerror (nullptr)) + ")");
    return read (handle.get(), info, file.getSize(), file.getFullPathName());
}

InputAudio InputAudio::load (const void* data, size_t size, const juce::String& name)
{
    juce::MemoryInputStream in (data, size, false);
    const auto chunks = WaveChunks::walk (in);
    if (chunks.verdict == WaveChunks::Verdict::damaged)
        return refuse (name + "'s header promises more than the file holds (damaged or cut short?)");
    if (! chunks.rf64Head.empty())
        return readSpliced (chunks, in, name);
    MemoryAudioFile memory (data, size);
    SF_INFO info {};
    SoundFileHandle handle (sf_open_virtual (memory.io(), SFM_READ, &info, &memory));
    if (handle == nullptr)
        return refuse ("cannot read " + name + " as audio");
    return read (handle.get(), info, (juce::int64) size, name);
}

InputAudio InputAudio::readSpliced (const WaveChunks& chunks, juce::InputStream& in, const juce::String& name)
{
    SplicedAudioFile spliced (chunks.rf64Head, in, chunks.audioStart, chunks.audioBytes);
    SF_INFO info {};
    SoundFileHandle handle (sf_open_virtual (spliced.io(), SFM_READ, &info, &spliced));
    if (handle == nullptr)
        return refuse ("cannot read " + name + " as audio (" + juce::String (sf_strerror (nullptr)) + ")");
    return read (handle.get(), info, (juce::int64) chunks.rf64Head.size() + chunks.audioBytes, name);
}

InputAudio InputAudio::read (SNDFILE* file, const SF_INFO& info, juce::int64 sizeInBytes, const juce::String& name)
{
    const auto fileName = juce::File::createFileWithoutCheckingPath (name).getFileName();
    if (info.channels < 1 || info.channels > 2)
        return refuse (fileName + " has " + juce::String (info.channels) + " channels; Kelvane masters mono or stereo");
    if (! (info.samplerate >= 1000 && info.samplerate <= 768000) || info.frames <= 0)
        return refuse (fileName + " has no usable audio (damaged header?)");

    const int major = info.format & SF_FORMAT_TYPEMASK;
    const juce::int64 most = major == SF_FORMAT_FLAC || ! isPcm (info.format) ? sizeInBytes * mostFlacSamplesPerByte
                                                                              : sizeInBytes / info.channels;
    if (info.frames > most || info.frames > (juce::int64) std::numeric_limits<int>::max() || headerClaimsMoreThanTheFileHolds (file))
        return refuse (fileName + "'s header promises " + juce::String (info.frames)
                       + " samples, more than the file can hold (damaged or cut short?)");

    // A PCM header's length was bounded by the file's size above, so the buffer is made once at
    // that length; other streams grow as their audio arrives, never by what the header claims.
    const int channels = info.channels;
    const bool boundedByFile = isPcm (info.format) && major != SF_FORMAT_FLAC;
    constexpr int block = 1 << 15;
    int capacity = boundedByFile ? (int) info.frames : (int) std::min<juce::int64> (info.frames, 64 * block);

    InputAudio a;
    a.audio.setSize (channels, capacity);
    std::vector<float> chunk ((size_t) block * (size_t) channels);
    juce::int64 frames = 0;
    while (frames < info.frames)
    {
        const auto got = sf_readf_float (file, chunk.data(), block);
        if (got <= 0)
            break;
        // A stream longer than its header said: keep what it said.
        const int keep = (int) std::min<juce::int64> (got, info.frames - frames);
        if (frames + keep > capacity)
        {
            capacity = (int) std::min<juce::int64> (info.frames, std::max<juce::int64> (frames + keep, 2 * (juce::int64) capacity));
            a.audio.setSize (channels, capacity, true, false, true);
        }
        if (channels == 2)
        {
            float* left = a.audio.getWritePointer (0, (int) frames);
            float* right = a.audio.getWritePointer (1, (int) frames);
            for (int i = 0; i < keep; ++i)
            {
                left[i] = chunk[(size_t) (2 * i)];
                right[i] = chunk[(size_t) (2 * i + 1)];
            }
        }
        else
        {
            a.audio.copyFrom (0, (int) frames, chunk.data(), keep);
        }
        frames += keep;
    }
    if (frames <= 0)
        return refuse (fileName + " has no audio that can be read (damaged?)");
    if (frames < info.frames && lengthIsExact (info.format))
        return refuse (fileName + "'s header promises " + juce::String (info.frames) + " samples but the file holds "
                       + juce::String (frames) + " (damaged or cut short?)");

    a.audio.setSize (channels, (int) frames, true, false, true);
    a.sampleRate = info.samplerate;
    a.formatName = formatNameOf (info.format);
    a.tags = SoundFileTags::readFrom (file);
    return a;
}
