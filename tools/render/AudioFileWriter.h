#pragma once

#include "Dither.h"
#include "SoundFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// Where rendered audio goes, a block at a time.
struct AudioSink
{
    virtual ~AudioSink() = default;
    // False once the audio could not be written.
    virtual bool write (const float* const* channels, int numChannels, int numSamples) = 0;
};

// What to deliver: the container by the file's extension (.wav, .aif/.aiff, .flac, or a lossy
// preview in .mp3, .ogg or .opus), the word length, and the dither that gets it there.
struct DeliveryFormat
{
    enum class Bits { sixteen, twentyFour, float32 };
    Bits bits = Bits::twentyFour;
    Dither::Kind dither = Dither::Kind::tpdf;

    // libsndfile's format for a file of this name, or 0 (with the reason) when it cannot be.
    // WAV is written as RF64 that stays plain WAV unless it passes 4 GB.
    int formatFor (const juce::File& file, double sampleRate, juce::String& reason) const;
    static bool isLossy (const juce::File& file);
    juce::String describe (const juce::File& file, Dither::Kind appliedDither) const;   // for the report
};

// A file written through libsndfile, dithered to its word length. The tags given are carried
// where the format holds them.
class AudioFileWriter : public AudioSink
{
public:
    static std::unique_ptr<AudioFileWriter> open (const juce::File& writeTo, const juce::File& named, double sampleRate,
                                                  int channels, const DeliveryFormat& format, const SoundFileTags& tags,
                                                  juce::String& error);
    // The same into memory, in libsndfile's format `sfFormat` (the codec check's encodes).
    static std::unique_ptr<AudioFileWriter> open (MemoryAudioFile& memory, int sfFormat, double compressionLevel,
                                                  double sampleRate, int channels, juce::String& error);

    bool write (const float* const* channels, int numChannels, int numSamples) override;
    // Closes the file; false when anything could not be written.
    bool finish();

    Dither::Kind appliedDither() const noexcept { return dither != nullptr ? dither->effectiveKind() : Dither::Kind::none; }

private:
    AudioFileWriter (SNDFILE* file, int channels, int bits, std::unique_ptr<Dither> dither);

    SoundFileHandle file;
    int channels, bits;   // bits 0: floats
    std::unique_ptr<Dither> dither;
    std::vector<float> floats;
    std::vector<int> ints;
    bool failed = false;
};
