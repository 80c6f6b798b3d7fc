#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The last step before a master becomes 16- or 24-bit integers: dither at the final word length
// and rounding. TPDF dither (triangular, two uniform values, ±1 LSB) makes the error a steady
// noise independent of the signal, about -96 dBFS RMS at 16 bits, instead of distortion that
// follows the music. `shaped` adds error feedback through a published noise-shaping filter for
// 16-bit delivery (see Dither.cpp), moving that noise up where hearing is least sensitive.
// Digital silence stays digital silence: an exact zero is written as zero, without noise.
class Dither
{
public:
    enum class Kind { tpdf, shaped, none };

    // Shaped dither is designed for 44.1 and 48 kHz: other rates get TPDF (effectiveKind says).
    Dither (Kind kind, int bits, int channels, double sampleRate, std::uint32_t seed = 0x5eed);

    Kind effectiveKind() const noexcept { return kind; }
    static const char* nameOf (Kind kind);

    // One sample as an integer of the word length (clipped to its range).
    std::int32_t quantise (int channel, float sample) noexcept;

private:
    static constexpr int shapingTaps = 9;

    float uniform() noexcept;

    Kind kind;
    double scale;                 // full scale in LSBs
    std::int32_t largest, smallest;
    std::uint32_t state;
    std::vector<std::array<double, shapingTaps>> errors;   // per channel, newest first
};
