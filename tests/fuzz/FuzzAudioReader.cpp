// Audio files as kelvane-render opens and reads them through libsndfile (WAV, RF64, W64, AIFF,
// FLAC, Ogg, Opus, MP3): a file is either refused with a message or read whole, mono or stereo,
// without crashing, hanging or allocating without bound.
#include "FuzzCheck.h"
#include "render/InputAudio.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto input = InputAudio::load (data, size, "fuzz");
    if (! input.ok())
    {
        FUZZ_CHECK (input.error.isNotEmpty());
        return 0;
    }
    FUZZ_CHECK (input.audio.getNumChannels() == 1 || input.audio.getNumChannels() == 2);
    FUZZ_CHECK (input.audio.getNumSamples() > 0);
    FUZZ_CHECK (input.sampleRate >= 1000.0 && input.sampleRate <= 768000.0);
    return 0;
}
