#include "AudioFileWriter.h"

#include <cmath>

namespace
{
    int bitsOf (DeliveryFormat::Bits b) { return b == DeliveryFormat::Bits::sixteen ? 16 : b == DeliveryFormat::Bits::twentyFour ? 24 : 0; }

    bool opusRate (double rate)
    {
        for (double r : { 8000.0, 12000.0, 16000.0, 24000.0, 48000.0 })
            if (std::abs (rate - r) < 0.5)
                return true;
        return false;
    }

    bool mp3Rate (double rate)
    {
        for (double r : { 8000.0, 11025.0, 12000.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0 })
            if (std::abs (rate - r) < 0.5)
                return true;
        return false;
    }
}

bool DeliveryFormat::isLossy (const juce::File& file)
{
    const auto e = file.getFileExtension().toLowerCase();
    return e == ".mp3" || e == ".ogg" || e == ".opus";
}

int DeliveryFormat::formatFor (const juce::File& file, double sampleRate, juce::String& reason) const
{
    const auto e = file.getFileExtension().toLowerCase();
    const int sub = bits == Bits::sixteen ? SF_FORMAT_PCM_16 : bits == Bits::twentyFour ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
    if (e == ".wav")
        return SF_FORMAT_RF64 | sub;
    if (e == ".aif" || e == ".aiff")
        return SF_FORMAT_AIFF | sub;
    if (e == ".flac")
    {
        if (bits == Bits::float32)
            reason = "FLAC stores whole numbers; 32-bit float needs a .wav or .aiff output";
        return bits == Bits::float32 ? 0 : SF_FORMAT_FLAC | sub;
    }
    if (e == ".mp3")
    {
        if (! mp3Rate (sampleRate))
            reason = "MP3 has no " + juce::String (sampleRate, 0) + " Hz; add --rate 48000 (or 44100)";
        return mp3Rate (sampleRate) ? SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III : 0;
    }
    if (e == ".ogg")
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    if (e == ".opus")
    {
        if (! opusRate (sampleRate))
            reason = "Opus runs at 48 kHz; add --rate 48000";
        return opusRate (sampleRate) ? SF_FORMAT_OGG | SF_FORMAT_OPUS : 0;
    }
    reason = "the output must end in .wav, .aiff, .flac, or .mp3, .ogg or .opus for a lossy preview: " + file.getFullPathName();
    return 0;
}

juce::String DeliveryFormat::describe (const juce::File& file, Dither::Kind appliedDither) const
{
    const auto e = file.getFileExtension().toLowerCase();
    if (isLossy (file))
        return (e == ".mp3" ? juce::String ("MP3 320 kb/s") : e == ".opus" ? juce::String ("Opus") : juce::String ("Ogg Vorbis"))
               + " (a lossy preview, not a delivery master)";
    const auto container = e == ".flac" ? juce::String ("FLAC") : e == ".wav" ? juce::String ("WAV") : juce::String ("AIFF");
    if (bits == Bits::float32)
        return container + ", 32-bit float, no dither";
    return container + ", " + juce::String (bitsOf (bits)) + "-bit, dither: " + Dither::nameOf (appliedDither);
}

AudioFileWriter::AudioFileWriter (SNDFILE* f, int ch, int b, std::unique_ptr<Dither> d)
    : file (f), channels (ch), bits (b), dither (std::move (d))
{
}

std::unique_ptr<AudioFileWriter> AudioFileWriter::open (const juce::File& writeTo, const juce::File& named, double sampleRate,
                                                        int channels, const DeliveryFormat& format, const SoundFileTags& tags,
                                                        juce::String& error)
{
    const int sfFormat = format.formatFor (named, sampleRate, error);
    if (sfFormat == 0)
        return nullptr;
    SF_INFO info {};
    info.samplerate = (int) std::lround (sampleRate);
    info.channels = channels;
    info.format = sfFormat;
    SNDFILE* f = sf_open (writeTo.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (f == nullptr)
    {
        error = "cannot write " + named.getFullPathName() + " (" + sf_strerror (nullptr) + ")";
        return nullptr;
    }
    if ((sfFormat & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
        sf_command (f, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (DeliveryFormat::isLossy (named))
    {
        // The highest quality each encoder has (MP3: 320 kb/s constant).
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command (f, SFC_SET_BITRATE_MODE, &mode, sizeof (mode));
        double level = 0.0;
        sf_command (f, SFC_SET_COMPRESSION_LEVEL, &level, sizeof (level));
    }
    tags.writeTo (f);

    const int bits = DeliveryFormat::isLossy (named) ? 0 : bitsOf (format.bits);
    auto dither = bits > 0 ? std::make_unique<Dither> (format.dither, bits, channels, sampleRate) : nullptr;
    return std::unique_ptr<AudioFileWriter> (new AudioFileWriter (f, channels, bits, std::move (dither)));
}

std::unique_ptr<AudioFileWriter> AudioFileWriter::open (MemoryAudioFile& memory, int sfFormat, double compressionLevel,
                                                        double sampleRate, int channels, juce::String& error)
{
    SF_INFO info {};
    info.samplerate = (int) std::lround (sampleRate);
    info.channels = channels;
    info.format = sfFormat;
    SNDFILE* f = sf_open_virtual (memory.io(), SFM_WRITE, &info, &memory);
    if (f == nullptr)
    {
        error = juce::String ("cannot encode: ") + sf_strerror (nullptr);
        return nullptr;
    }
    int mode = SF_BITRATE_MODE_CONSTANT;
    sf_command (f, SFC_SET_BITRATE_MODE, &mode, sizeof (mode));
    sf_command (f, SFC_SET_COMPRESSION_LEVEL, &compressionLevel, sizeof (compressionLevel));
    return std::unique_ptr<AudioFileWriter> (new AudioFileWriter (f, channels, 0, nullptr));
}

bool AudioFileWriter::write (const float* const* data, int numChannels, int numSamples)
{
    if (failed || file == nullptr || numChannels != channels)
        return false;
    const auto n = (size_t) numSamples * (size_t) channels;
    if (bits == 0)
    {
        floats.resize (n);
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < channels; ++c)
                floats[(size_t) (i * channels + c)] = data[c][i];
        failed = sf_writef_float (file.get(), floats.data(), numSamples) != numSamples;
    }
    else
    {
        // libsndfile takes integers at full 32-bit scale and keeps their top bits: the dithered
        // value is placed there exactly.
        ints.resize (n);
        for (int i = 0; i < numSamples; ++i)
            for (int c = 0; c < channels; ++c)
                ints[(size_t) (i * channels + c)] = (int) ((std::uint32_t) dither->quantise (c, data[c][i]) << (32 - bits));
        failed = sf_writef_int (file.get(), ints.data(), numSamples) != numSamples;
    }
    return ! failed;
}

bool AudioFileWriter::finish()
{
    if (file == nullptr)
        return ! failed;
    sf_write_sync (file.get());
    failed = failed || sf_error (file.get()) != SF_ERR_NO_ERROR;
    file.reset();
    return ! failed;
}
