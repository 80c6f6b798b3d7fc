#pragma once

#include "MatchCurve.h"

#include <array>

// The match stage's equaliser: peaking sections an octave apart from 31.25 Hz to 8 kHz, a high
// shelf and a narrow peak in the air (minimum phase, as any biquad cascade is), their gains
// fitted so the response at the third-octave centres follows a match curve. The octave peaks
// overlap (Q 0.9), so a smooth curve is followed closely; a section at or above 0.45 of the
// sample rate stays flat. Designed off the audio thread; the stage moves between designs
// smoothly.
namespace MatchEqDesign
{
    constexpr int sections = 11;
    constexpr double q = 0.9;
    constexpr float largestSectionDb = 12.0f;

    using Gains = std::array<float, sections>;

    // Peaks an octave apart from 31.25 Hz to 8 kHz, a high shelf at 12 kHz, and a narrow peak
    // at 19.5 kHz that lets the shelf lift 16 kHz without lifting the air above 18 kHz.
    constexpr int shelf = 9, air = 10;
    inline double centreHz (int section) noexcept { return section == air ? 19500.0 : section == shelf ? 12000.0 : 31.25 * (double) (1 << section); }

    // The biquad of a section (RBJ's peaking equaliser or high shelf), normalised: b0 b1 b2 a1 a2.
    std::array<double, 5> coefficients (int section, float gainDb, double sampleRate) noexcept;

    // The cascade's gain at a frequency, dB.
    double responseDb (const Gains& gains, double hz, double sampleRate) noexcept;

    Gains fit (const MatchCurve::Bands& curve, double sampleRate) noexcept;
}
