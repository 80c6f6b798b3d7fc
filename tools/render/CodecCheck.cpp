#include "CodecCheck.h"
#include "AudioFileWriter.h"
#include "InputAudio.h"
#include "LoudnessMeter.h"
#include "Resampler.h"

#include <cmath>

namespace
{
    struct Codec
    {
        const char* name;
        int format;
        // libsndfile maps its compression level linearly onto each encoder's bit rates: MP3
        // gives 320 kb/s constant at 0; Opus runs from 510 kb/s at 0 to 6 kb/s at 1, so
        // 160 kb/s is (510 - 160) / (510 - 6).
        double compressionLevel;
        double rate;   // the encoder's rate: the master is converted when it differs
    };

    std::optional<CodecResult> encodeAndMeasure (const Codec& codec, const juce::AudioBuffer<float>& master, double sampleRate,
                                                 juce::String& error)
    {
        const juce::AudioBuffer<float>* audio = &master;
        juce::AudioBuffer<float> converted;
        if (std::abs (codec.rate - sampleRate) > 0.5)
        {
            converted = resample (master, sampleRate, codec.rate, error);
            if (error.isNotEmpty())
                return std::nullopt;
            audio = &converted;
        }

        MemoryAudioFile encoded;
        {
            auto writer = AudioFileWriter::open (encoded, codec.format, codec.compressionLevel, codec.rate, audio->getNumChannels(), error);
            if (writer == nullptr || ! writer->write (audio->getArrayOfReadPointers(), audio->getNumChannels(), audio->getNumSamples())
                || ! writer->finish())
            {
                error = juce::String (codec.name) + ": " + (error.isNotEmpty() ? error : juce::String ("the encoder failed"));
                return std::nullopt;
            }
        }

        auto decoded = InputAudio::load (encoded.bytes().data(), encoded.bytes().size(), codec.name);
        if (! decoded.ok())
        {
            error = juce::String (codec.name) + ": " + decoded.error;
            return std::nullopt;
        }
        LoudnessMeter meter (decoded.audio.getNumChannels(), decoded.sampleRate);
        meter.add (decoded.audio.getArrayOfReadPointers(), decoded.audio.getNumSamples());
        const auto measured = meter.result();
        const double seconds = (double) audio->getNumSamples() / codec.rate;
        return CodecResult { codec.name, measured.integratedLufs, measured.truePeakDbtp,
                             (double) encoded.bytes().size() * 8.0 / seconds / 1000.0 };
    }
}

std::vector<CodecResult> checkCodecs (const juce::AudioBuffer<float>& master, double sampleRate, juce::String& error)
{
    // MP3 at the master's rate when it has it (44.1 or 48 kHz), else 48 kHz; Opus is always 48 kHz.
    const double mp3Rate = std::abs (sampleRate - 44100.0) < 0.5 ? 44100.0 : 48000.0;
    const Codec codecs[] {
        { "MP3 320 kb/s", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0.0, mp3Rate },
        { "Opus 160 kb/s", SF_FORMAT_OGG | SF_FORMAT_OPUS, (510.0 - 160.0) / (510.0 - 6.0), 48000.0 },
    };
    std::vector<CodecResult> results;
    for (const auto& codec : codecs)
    {
        auto r = encodeAndMeasure (codec, master, sampleRate, error);
        if (! r)
            return {};
        results.push_back (*r);
    }
    return results;
}

juce::StringArray describeCodecResults (const std::vector<CodecResult>& results, double ceilingDbtp, const juce::String& targetName)
{
    juce::StringArray lines;
    for (const auto& r : results)
    {
        auto line = "Codec check, " + r.codec + ": " + juce::String (r.integratedLufs, 1) + " LUFS integrated, true peak "
                    + juce::String (r.truePeakDbtp, 1) + " dBTP";
        const bool overCeiling = r.truePeakDbtp > ceilingDbtp + 0.05;
        const bool overMinusOne = r.truePeakDbtp > -1.0 + 0.05;
        if (overCeiling || overMinusOne)
            line << ": over " << (overCeiling ? "the " + targetName + " target's " + juce::String (ceilingDbtp, 1) + " dBTP" : juce::String())
                 << (overCeiling && overMinusOne ? " and " : "") << (overMinusOne ? "-1 dBTP" : "")
                 << ". Switch True Peak on (--set truepeak=on), or lower the output, so the encode stays under it.";
        else
            line << ": holds the ceiling and -1 dBTP.";
        lines.add (line);
    }
    return lines;
}
