#include "Dither.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The 9-tap "E-weighted" error-feedback filter of S. P. Lipshitz, J. Vanderkooy and
    // R. A. Wannamaker, "Minimally Audible Noise Shaping", J. Audio Eng. Soc. 39 (11),
    // pp. 836-852, 1991, designed for 44.1 kHz: the requantisation noise falls by about 12 dB
    // around 3 to 4 kHz, where hearing is most sensitive, and rises above 15 kHz.
    constexpr double lipshitz[9] { 2.412, -3.370, 3.937, -4.174, 3.353, -2.205, 1.281, -0.569, 0.0847 };
}

Dither::Dither (Kind k, int bits, int channels, double sampleRate, std::uint32_t seed)
    : kind (k), scale (std::ldexp (1.0, bits - 1)),
      largest ((std::int32_t) (std::ldexp (1.0, bits - 1) - 1.0)), smallest ((std::int32_t) -std::ldexp (1.0, bits - 1)),
      state (seed | 1u), errors ((size_t) std::max (1, channels))
{
    if (kind == Kind::shaped && ! (std::abs (sampleRate - 44100.0) < 1.0 || std::abs (sampleRate - 48000.0) < 1.0))
        kind = Kind::tpdf;
    for (auto& e : errors)
        e.fill (0.0);
}

const char* Dither::nameOf (Kind k)
{
    switch (k)
    {
        case Kind::tpdf:   return "TPDF";
        case Kind::shaped: return "TPDF, noise-shaped (Lipshitz E-weighted, 9 taps)";
        default:           return "none";
    }
}

float Dither::uniform() noexcept
{
    // xorshift32: fast, and the same noise on every run.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float) (state >> 8) * (1.0f / 16777216.0f);
}

std::int32_t Dither::quantise (int channel, float sample) noexcept
{
    auto& e = errors[(size_t) channel];
    if (sample == 0.0f)
    {
        e.fill (0.0);
        return 0;
    }

    double wanted = (double) sample * scale;
    if (kind == Kind::shaped)
        for (int k = 0; k < shapingTaps; ++k)
            wanted -= lipshitz[k] * e[(size_t) k];

    double noise = 0.0;
    if (kind != Kind::none)
        noise = (double) uniform() + (double) uniform() - 1.0;

    const double rounded = std::floor (wanted + noise + 0.5);
    const auto q = (std::int32_t) std::clamp (rounded, (double) smallest, (double) largest);
    if (kind == Kind::shaped)
    {
        std::copy_backward (e.begin(), e.end() - 1, e.end());
        // Clipping's error is not fed back: it would make the filter run away on overs.
        e[0] = std::clamp ((double) q - wanted, -4.0, 4.0);
    }
    return q;
}
