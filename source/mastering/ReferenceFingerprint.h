#pragma once

#include "dsp/ThirdOctaveBands.h"

#include <array>
#include <optional>
#include <string>

// What Kelvane keeps of a reference song: a few hundred bytes, so a session keeps its
// reference when the file is gone. Loudness figures of the whole song; spectra of its loudest
// sections (as KEL AI takes them: the three-second windows within 1.5 dB of the loudest), in
// third-octave bands, of mid and of side.
struct ReferenceFingerprint
{
    static constexpr int version = 1;
    static constexpr int bands = ThirdOctaveBands::count;
    static constexpr float emptyBandDb = -200.0f;

    std::string name;   // the file's name, for the readout (at most 200 bytes of UTF-8)
    int channels = 2;
    float integratedLufs = -70.0f, truePeakDbtp = -70.0f, loudnessRangeLu = 0.0f;
    std::array<float, bands> midDb {}, sideDb {};

    // Side over mid in a band, dB: the width there. Mono references have no side.
    float widthDb (int band) const noexcept { return sideDb[(size_t) band] - midDb[(size_t) band]; }

    // Every figure finite and where music can put it.
    bool isWithinBounds() const noexcept;

    // A line of text for the saved state, and its strict reader: anything that is not exactly
    // such a line, of this version and within bounds, is refused whole.
    std::string toText() const;
    static std::optional<ReferenceFingerprint> fromText (const std::string& text);
};
