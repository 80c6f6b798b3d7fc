#include "../support/TempFolder.h"
#include "../support/Ebur128Reference.h"
#include "render/AudioFileWriter.h"
#include "render/CodecCheck.h"
#include "render/InputAudio.h"
#include "render/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// The delivery step on its own: word length and dither, sample-rate conversion, the files
// libsndfile reads and writes, tags, and the codec check.
namespace
{
    juce::AudioBuffer<float> sine (int channels, double seconds, double hz, double rate, double dbfs)
    {
        juce::AudioBuffer<float> b (channels, (int) (seconds * rate));
        const double a = std::pow (10.0, dbfs / 20.0);
        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int c = 0; c < channels; ++c)
                b.setSample (c, i, (float) (a * std::sin (2.0 * M_PI * hz * i / rate)));
        return b;
    }

    // The amplitude of one frequency in a channel, by least squares against a sine and a
    // cosine over whole cycles: exact for the tone, blind to everything else.
    double amplitudeAt (const juce::AudioBuffer<float>& b, double hz, double rate, int from = 0, int channel = 0, int to = -1)
    {
        double s = 0.0, c = 0.0;
        const int n = (to < 0 ? b.getNumSamples() : to) - from;
        for (int i = 0; i < n; ++i)
        {
            const double phase = 2.0 * M_PI * hz * (from + i) / rate;
            s += b.getSample (channel, from + i) * std::sin (phase);
            c += b.getSample (channel, from + i) * std::cos (phase);
        }
        return 2.0 * std::hypot (s, c) / n;
    }

    double rmsDb (const juce::AudioBuffer<float>& b, int from = 0, int to = -1)
    {
        to = to < 0 ? b.getNumSamples() : to;
        double sum = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = from; i < to; ++i)
                sum += (double) b.getSample (c, i) * b.getSample (c, i);
        return 10.0 * std::log10 (sum / (b.getNumChannels() * (to - from)) + 1e-30);
    }

    // Power in a band, by averaging the squared amplitudes of tones across it.
    double bandDb (const juce::AudioBuffer<float>& b, double rate, double lowHz, double highHz)
    {
        double sum = 0.0;
        int n = 0;
        for (double hz = lowHz; hz <= highHz; hz += (highHz - lowHz) / 24.0, ++n)
            sum += std::pow (amplitudeAt (b, hz, rate), 2.0);
        return 10.0 * std::log10 (sum / n + 1e-30);
    }

    class Delivery : public ::testing::Test
    {
    protected:
        void SetUp() override { dir = makeTempFolder ("kelvane-delivery"); }
        void TearDown() override { dir.deleteRecursively(); }

        // Written through the renderer's writer, read back through its reader.
        juce::AudioBuffer<float> roundTrip (const juce::AudioBuffer<float>& audio, double rate, const char* name,
                                            DeliveryFormat format, const SoundFileTags& tags = {}, InputAudio* readBack = nullptr)
        {
            const auto file = dir.getChildFile (name);
            juce::String error;
            auto writer = AudioFileWriter::open (file, file, rate, audio.getNumChannels(), format, tags, error);
            EXPECT_NE (writer, nullptr) << error;
            if (writer == nullptr)
                return {};
            EXPECT_TRUE (writer->write (audio.getArrayOfReadPointers(), audio.getNumChannels(), audio.getNumSamples()));
            EXPECT_TRUE (writer->finish());
            auto read = InputAudio::load (file);
            EXPECT_TRUE (read.ok()) << read.error;
            if (readBack != nullptr)
                *readBack = read;
            return read.audio;
        }

        juce::File dir;
    };

    DeliveryFormat sixteenBit (Dither::Kind dither)
    {
        DeliveryFormat f;
        f.bits = DeliveryFormat::Bits::sixteen;
        f.dither = dither;
        return f;
    }
}

TEST_F (Delivery, TpdfKeepsATinySineAndLeavesNoTruncationHarmonics)
{
    const double rate = 44100.0;
    // -100 dBFS is a third of a 16-bit step: plain rounding loses it, dither keeps it.
    const auto faint = sine (1, 10.0, 1000.0, rate, -100.0);
    const auto dithered = roundTrip (faint, rate, "faint-tpdf.wav", sixteenBit (Dither::Kind::tpdf));
    const auto rounded = roundTrip (faint, rate, "faint-none.wav", sixteenBit (Dither::Kind::none));
    EXPECT_NEAR (20.0 * std::log10 (amplitudeAt (dithered, 1000.0, rate)), -100.0, 1.0);
    EXPECT_EQ (rounded.getMagnitude (0, rounded.getNumSamples()), 0.0f);

    // At -90 dBFS rounding makes a staircase whose odd harmonics stand far above the noise;
    // with TPDF they are gone into it.
    const auto low = sine (1, 10.0, 1000.0, rate, -90.0);
    const auto lowDithered = roundTrip (low, rate, "low-tpdf.wav", sixteenBit (Dither::Kind::tpdf));
    const auto lowRounded = roundTrip (low, rate, "low-none.wav", sixteenBit (Dither::Kind::none));
    const double floorDb = 20.0 * std::log10 (amplitudeAt (lowDithered, 1234.5, rate) + 1e-12);
    for (double harmonic : { 3000.0, 5000.0 })
    {
        SCOPED_TRACE (harmonic);
        EXPECT_GT (20.0 * std::log10 (amplitudeAt (lowRounded, harmonic, rate)), floorDb + 15.0);
        EXPECT_LT (20.0 * std::log10 (amplitudeAt (lowDithered, harmonic, rate) + 1e-12), floorDb + 10.0);
    }
}

TEST_F (Delivery, DitherNoiseSitsWhereTheoryPutsItAndShapingMovesItUp)
{
    const double rate = 44100.0;
    // A signal far below the step, so what comes back is the dither and rounding noise alone.
    const auto quiet = sine (2, 4.0, 997.0, rate, -130.0);
    const auto tpdf = roundTrip (quiet, rate, "floor-tpdf.wav", sixteenBit (Dither::Kind::tpdf));
    const auto shaped = roundTrip (quiet, rate, "floor-shaped.wav", sixteenBit (Dither::Kind::shaped));

    // TPDF of ±1 step plus rounding: a quarter of a step squared, -96.3 dBFS RMS at 16 bits.
    EXPECT_NEAR (rmsDb (tpdf), -96.3, 0.3);

    // Shaped: less noise where hearing is keenest (2 to 5 kHz), more above 15 kHz.
    EXPECT_LT (bandDb (shaped, rate, 2000.0, 5000.0), bandDb (tpdf, rate, 2000.0, 5000.0) - 8.0);
    EXPECT_GT (bandDb (shaped, rate, 16000.0, 20000.0), bandDb (tpdf, rate, 16000.0, 20000.0) + 6.0);
}

TEST_F (Delivery, DigitalSilenceStaysDigitalSilence)
{
    for (auto kind : { Dither::Kind::tpdf, Dither::Kind::shaped })
    {
        juce::AudioBuffer<float> audio (2, 44100);
        audio.clear();
        // A burst, then silence: the shaping filter's memory must not ring into the silence.
        for (int i = 0; i < 1000; ++i)
            audio.setSample (0, i, 0.5f * (float) std::sin (i * 0.3));
        const auto back = roundTrip (audio, 44100.0, kind == Dither::Kind::tpdf ? "s-tpdf.wav" : "s-shaped.wav", sixteenBit (kind));
        EXPECT_EQ (back.getMagnitude (0, 1000, back.getNumSamples() - 1000), 0.0f);
        EXPECT_EQ (back.getMagnitude (1, 0, back.getNumSamples()), 0.0f);
    }
}

TEST_F (Delivery, SampleRateConversionIsFlatToTwentyKilohertzAndLeavesNothingElse)
{
    struct Row { double from, to; };
    for (const auto& row : { Row { 96000.0, 44100.0 }, Row { 44100.0, 48000.0 } })
    {
        SCOPED_TRACE (juce::String (row.from) + " -> " + juce::String (row.to));
        for (double hz : { 40.0, 1000.0, 10000.0, 17000.0, 20000.0 })
        {
            SCOPED_TRACE (hz);
            const auto in = sine (1, 1.0, hz, row.from, -6.0);
            juce::String error;
            const auto out = resample (in, row.from, row.to, error);
            ASSERT_TRUE (error.isEmpty()) << error;
            EXPECT_EQ (out.getNumSamples(), (int) std::llround (in.getNumSamples() * row.to / row.from));
            // Away from the tone's abrupt start and end, where any filter rings.
            const int settled = (int) (0.1 * row.to), end = out.getNumSamples() - settled;
            const double a = amplitudeAt (out, hz, row.to, settled, 0, end);
            EXPECT_NEAR (20.0 * std::log10 (a / std::pow (10.0, -6.0 / 20.0)), 0.0, 0.01);

            // Whatever is not the tone (images, aliases, ripple products) stays below -120 dB.
            double s = 0.0, c = 0.0;
            for (int i = settled; i < end; ++i)
            {
                s += out.getSample (0, i) * std::sin (2.0 * M_PI * hz * i / row.to);
                c += out.getSample (0, i) * std::cos (2.0 * M_PI * hz * i / row.to);
            }
            const double phase = std::atan2 (c, s);
            juce::AudioBuffer<float> residual (out);
            for (int i = 0; i < out.getNumSamples(); ++i)
                residual.setSample (0, i, out.getSample (0, i) - (float) (a * std::sin (2.0 * M_PI * hz * i / row.to + phase)));
            EXPECT_LT (rmsDb (residual, settled, end) - rmsDb (out, settled, end), -120.0);
        }

        // A tone above the new Nyquist frequency is removed, not folded back.
        if (row.to < row.from)
        {
            const auto above = sine (1, 1.0, 30000.0, row.from, -6.0);
            juce::String error;
            const auto out = resample (above, row.from, row.to, error);
            EXPECT_LT (rmsDb (out, (int) (0.1 * row.to), out.getNumSamples() - (int) (0.1 * row.to)) - rmsDb (above), -120.0);
        }
    }
}

TEST_F (Delivery, EveryFormatLibsndfileWritesIsReadBack)
{
    const double rate = 48000.0;
    const auto music = sine (2, 2.0, 440.0, rate, -12.0);
    struct Row { const char* name; int format; bool lossy; };
    const Row rows[] {
        { "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, false },
        { "a.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, false },
        { "a.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, false },
        { "a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, false },
        { "a.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false },
        { "a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true },
        { "a.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, true },
        { "a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = dir.getChildFile (row.name);
        SF_INFO info {};
        info.samplerate = (int) rate;
        info.channels = 2;
        info.format = row.format;
        {
            SoundFileHandle out (sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info));
            ASSERT_NE (out, nullptr) << sf_strerror (nullptr);
            std::vector<float> interleaved ((size_t) music.getNumSamples() * 2);
            for (int i = 0; i < music.getNumSamples(); ++i)
                for (int c = 0; c < 2; ++c)
                    interleaved[(size_t) (2 * i + c)] = music.getSample (c, i);
            sf_writef_float (out.get(), interleaved.data(), music.getNumSamples());
        }
        const auto read = InputAudio::load (file);
        ASSERT_TRUE (read.ok()) << read.error;
        EXPECT_EQ (read.sampleRate, rate);
        EXPECT_EQ (read.audio.getNumChannels(), 2);
        if (row.lossy)
            EXPECT_NEAR (read.audio.getNumSamples(), music.getNumSamples(), 2048);
        else
            EXPECT_EQ (read.audio.getNumSamples(), music.getNumSamples());
        EXPECT_NEAR (20.0 * std::log10 (amplitudeAt (read.audio, 440.0, rate, 4800)), -12.0, row.lossy ? 0.5 : 0.01);
    }
}

TEST_F (Delivery, TagsAreCarriedWhereTheFormatHoldsThem)
{
    SoundFileTags tags;
    tags.entries = { { SF_STR_TITLE, "Night Drive" }, { SF_STR_ARTIST, "The Quorvels" }, { SF_STR_ALBUM, "Tape Two" },
                     { SF_STR_DATE, "2026-11-02" }, { SF_STR_COMMENT, juce::String::fromUTF8 ("mix 7 \xe2\x80\x94 final") } };
    const auto audio = sine (2, 0.5, 440.0, 44100.0, -12.0);
    for (const char* name : { "tagged.wav", "tagged.flac", "tagged.aiff" })
    {
        SCOPED_TRACE (name);
        InputAudio read;
        DeliveryFormat format;
        roundTrip (audio, 44100.0, name, format, tags, &read);
        EXPECT_EQ (read.tags.get (SF_STR_TITLE), "Night Drive");
        EXPECT_EQ (read.tags.get (SF_STR_ARTIST), "The Quorvels");
        if (juce::String (name) != "tagged.aiff")   // AIFF has no album or date field
        {
            EXPECT_EQ (read.tags.get (SF_STR_DATE), "2026-11-02");
            EXPECT_EQ (read.tags.get (SF_STR_COMMENT), juce::String::fromUTF8 ("mix 7 \xe2\x80\x94 final"));
        }
    }
}

TEST_F (Delivery, TagsThatAreNotUtf8AreReadAsLatin1)
{
    // Older files hold tags in Latin-1. Found by fuzzing: such bytes went to JUCE's UTF-8
    // decoder, which read past their end.
    const auto file = dir.getChildFile ("latin1.wav");
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    {
        SoundFileHandle out (sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info));
        ASSERT_NE (out, nullptr);
        sf_set_string (out.get(), SF_STR_TITLE, "Caf\xe9 \x80");
        const float silence[64] {};
        sf_writef_float (out.get(), silence, 64);
    }
    const auto read = InputAudio::load (file);
    ASSERT_TRUE (read.ok()) << read.error;
    EXPECT_EQ (read.tags.get (SF_STR_TITLE), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xc2\x80")));
}

namespace
{
    // An RF64 (or BW64) file made byte by byte: ds64 with the given body, fmt (16-bit stereo
    // 48 kHz), an INFO title after the audio, and a data chunk whose size is left to the ds64.
    juce::MemoryBlock sixtyFourBitWave (const char* form, const juce::MemoryBlock& ds64, const juce::MemoryBlock& audio)
    {
        juce::MemoryOutputStream out;
        const auto chunk = [&] (const char* id, const void* data, size_t size, juce::uint32 sizeField)
        {
            out.write (id, 4);
            out.writeInt ((int) sizeField);
            out.write (data, size);
            if (size & 1)
                out.writeByte (0);
        };
        out.write (form, 4);
        out.writeInt (-1);
        out.write ("WAVE", 4);
        chunk ("ds64", ds64.getData(), ds64.getSize(), (juce::uint32) ds64.getSize());
        juce::MemoryOutputStream fmt;
        fmt.writeShort (1); fmt.writeShort (2); fmt.writeInt (48000); fmt.writeInt (48000 * 4); fmt.writeShort (4); fmt.writeShort (16);
        chunk ("fmt ", fmt.getData(), fmt.getDataSize(), (juce::uint32) fmt.getDataSize());
        chunk ("data", audio.getData(), audio.getSize(), 0xffffffffu);
        juce::MemoryOutputStream list;
        list.write ("INFOINAM", 8);
        list.writeInt (8);
        list.write ("Spliced", 8);   // with its terminating zero
        chunk ("LIST", list.getData(), list.getDataSize(), (juce::uint32) list.getDataSize());
        return out.getMemoryBlock();
    }

    juce::MemoryBlock ds64Body (juce::int64 dataSize, int bytes = 28)
    {
        juce::MemoryOutputStream b;
        b.writeInt64 (0);
        b.writeInt64 (dataSize);
        b.writeInt64 (dataSize / 4);
        b.writeInt (0);
        auto block = b.getMemoryBlock();
        block.setSize ((size_t) bytes, true);
        return block;
    }
}

// libsndfile 1.2.0 parses RF64 headers unsafely (fuzzing found files it never returns from), so
// they are read through a header made from the file's own chunks. The audio and the tags after
// it come through; BW64, which libsndfile does not know, reads too; headers whose sizes do not
// hold together are refused, and every case returns.
TEST_F (Delivery, Rf64AndBw64AreReadThroughAHeaderOfTheirOwn)
{
    juce::MemoryBlock audio (4000);
    auto* samples = static_cast<juce::int16*> (audio.getData());
    for (int i = 0; i < 2000; ++i)
        samples[i] = (juce::int16) juce::ByteOrder::swapIfBigEndian ((juce::uint16) (i * 16 - 16000));

    for (const char* form : { "RF64", "BW64" })
    {
        SCOPED_TRACE (form);
        const auto bytes = sixtyFourBitWave (form, ds64Body (4000), audio);
        const auto read = InputAudio::load (bytes.getData(), bytes.getSize(), "made.wav");
        ASSERT_TRUE (read.ok()) << read.error;
        ASSERT_EQ (read.audio.getNumSamples(), 1000);
        EXPECT_EQ (read.sampleRate, 48000.0);
        for (int i : { 0, 1, 999 })
            EXPECT_FLOAT_EQ (read.audio.getSample (1, i), (float) (((2 * i + 1) * 16 - 16000) / 32768.0)) << i;
        EXPECT_EQ (read.tags.get (SF_STR_TITLE), "Spliced");
    }

    struct Row { const char* name; juce::MemoryBlock ds64; };
    const Row refused[] {
        { "a ds64 that says it is empty", ds64Body (-256, 0) },
        { "a ds64 too short for its sizes", ds64Body (4000, 20) },
        { "a negative data size", ds64Body (-8) },
        { "more audio than the file holds", ds64Body (400000) },
    };
    for (const auto& row : refused)
    {
        const auto bytes = sixtyFourBitWave ("RF64", row.ds64, audio);
        const auto file = dir.getChildFile ("damaged.wav");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        const auto read = InputAudio::load (file);
        EXPECT_FALSE (read.ok()) << row.name;
        EXPECT_TRUE (read.error.contains ("promises more than the file holds")) << row.name << ": " << read.error;
    }
}

// libsndfile 1.2.0 adds a LIST's subchunk sizes in 32 bits and never returns from a file where
// one wraps the sum (found by fuzzing). Such a LIST, before or after the audio, makes the file
// damaged; a LIST whose last odd-sized tag lacks its pad byte, a common slip, still reads.
TEST_F (Delivery, WavFilesWhoseTagListDoesNotHoldTogetherAreRefused)
{
    const auto wave = [] (const juce::MemoryBlock& list, bool listFirst)
    {
        juce::MemoryOutputStream body;
        body.write ("WAVE", 4);
        const auto chunk = [&] (const char* id, const void* data, size_t size)
        {
            body.write (id, 4);
            body.writeInt ((int) size);
            body.write (data, size);
            if (size & 1)
                body.writeByte (0);
        };
        juce::MemoryOutputStream fmt;
        fmt.writeShort (1); fmt.writeShort (2); fmt.writeInt (48000); fmt.writeInt (48000 * 4); fmt.writeShort (4); fmt.writeShort (16);
        chunk ("fmt ", fmt.getData(), fmt.getDataSize());
        if (listFirst)
            chunk ("LIST", list.getData(), list.getSize());
        juce::MemoryBlock audio (4000, true);
        chunk ("data", audio.getData(), audio.getSize());
        if (! listFirst)
            chunk ("LIST", list.getData(), list.getSize());
        juce::MemoryOutputStream file;
        file.write ("RIFF", 4);
        file.writeInt ((int) body.getDataSize());
        file << body.getMemoryBlock();
        return file.getMemoryBlock();
    };
    const auto list = [] (const char* id, juce::uint32 size, const char* text)
    {
        juce::MemoryOutputStream l;
        l.write ("INFO", 4);
        l.write (id, 4);
        l.writeInt ((int) size);
        l.write (text, std::strlen (text));
        return l.getMemoryBlock();
    };

    for (bool listFirst : { true, false })
    {
        SCOPED_TRACE (listFirst ? "LIST before the audio" : "LIST after the audio");
        const auto wraps = wave (list ("IXYZ", 0xfffffff7u, "twenty-four bytes of tag"), listFirst);
        const auto refused = InputAudio::load (wraps.getData(), wraps.getSize(), "wraps.wav");
        EXPECT_FALSE (refused.ok());
        EXPECT_TRUE (refused.error.contains ("promises more than the file holds")) << refused.error;

        const auto unpadded = wave (list ("INAM", 5, "Title"), listFirst);   // odd, and no pad byte
        const auto read = InputAudio::load (unpadded.getData(), unpadded.getSize(), "unpadded.wav");
        ASSERT_TRUE (read.ok()) << read.error;
        EXPECT_EQ (read.audio.getNumSamples(), 1000);
    }
}

TEST_F (Delivery, WavIsWrittenAsRf64ThatStaysPlainWavUnderFourGigabytes)
{
    DeliveryFormat format;
    juce::String reason;
    const auto wav = dir.getChildFile ("x.wav");
    EXPECT_EQ (format.formatFor (wav, 48000.0, reason) & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);

    roundTrip (sine (2, 0.2, 440.0, 48000.0, -12.0), 48000.0, "x.wav", format);
    juce::MemoryBlock head;
    ASSERT_TRUE (wav.loadFileAsData (head));
    EXPECT_EQ (juce::String (static_cast<const char*> (head.getData()), 4), "RIFF");   // auto-downgraded

    // The word lengths land in the file as asked.
    for (auto [bits, sub] : { std::pair { DeliveryFormat::Bits::sixteen, SF_FORMAT_PCM_16 },
                              { DeliveryFormat::Bits::twentyFour, SF_FORMAT_PCM_24 }, { DeliveryFormat::Bits::float32, SF_FORMAT_FLOAT } })
    {
        format.bits = bits;
        roundTrip (sine (2, 0.2, 440.0, 48000.0, -12.0), 48000.0, "bits.wav", format);
        SF_INFO info {};
        SoundFileHandle f (sf_open (dir.getChildFile ("bits.wav").getFullPathName().toRawUTF8(), SFM_READ, &info));
        ASSERT_NE (f, nullptr);
        EXPECT_EQ (info.format & SF_FORMAT_SUBMASK, sub);
    }
}

TEST_F (Delivery, CodecCheckReportsWhatTheDecodedEncodesMeasure)
{
    // Pink-ish noise peaking near full scale: encoders move its peaks.
    const double rate = 44100.0;
    juce::AudioBuffer<float> master (2, (int) (6.0 * rate));
    juce::Random random (11);
    float lp[2] {};
    for (int i = 0; i < master.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
        {
            lp[c] = 0.9f * lp[c] + 0.1f * (random.nextFloat() * 2.0f - 1.0f);
            master.setSample (c, i, juce::jlimit (-0.89f, 0.89f, 4.0f * lp[c]));
        }

    juce::String error;
    const auto results = checkCodecs (master, rate, error);
    ASSERT_EQ (results.size(), 2u) << error;
    EXPECT_NEAR (results[0].kilobitsPerSecond, 320.0, 8.0);
    EXPECT_NEAR (results[1].kilobitsPerSecond, 160.0, 12.0);

    // The same encodes made here and measured with the tests' own libebur128 reference.
    for (size_t k = 0; k < results.size(); ++k)
    {
        SCOPED_TRACE (results[k].codec);
        const bool opus = k == 1;
        const double encodeRate = opus ? 48000.0 : rate;
        juce::AudioBuffer<float> source = opus ? resample (master, rate, 48000.0, error) : master;
        MemoryAudioFile encoded;
        auto writer = AudioFileWriter::open (encoded, opus ? (SF_FORMAT_OGG | SF_FORMAT_OPUS) : (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III),
                                             opus ? (510.0 - 160.0) / (510.0 - 6.0) : 0.0, encodeRate, 2, error);
        ASSERT_NE (writer, nullptr) << error;
        writer->write (source.getArrayOfReadPointers(), 2, source.getNumSamples());
        writer->finish();
        const auto decoded = InputAudio::load (encoded.bytes().data(), encoded.bytes().size(), "encode");
        ASSERT_TRUE (decoded.ok()) << decoded.error;
        EXPECT_NEAR (results[k].integratedLufs, Ebur128Reference::integratedLufs (decoded.audio, decoded.sampleRate), 0.05);
        EXPECT_NEAR (results[k].truePeakDbtp, Ebur128Reference::truePeakDb (decoded.audio, decoded.sampleRate), 0.05);
    }

    // Over -1 dBTP after the encoder is said, with the way out.
    const auto lines = describeCodecResults (results, -1.0, "Streaming");
    EXPECT_TRUE (lines[0].contains ("over")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("truepeak=on")) << lines[0];
}
