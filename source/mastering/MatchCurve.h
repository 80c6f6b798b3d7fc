#pragma once

#include "dsp/ThirdOctaveBands.h"

#include <array>

// The tone curve that moves a song's long-term balance toward a reference's: per third-octave
// band, the reference's level less the song's, with the level difference taken out (the
// loudness loop sets the level), smoothed over an octave so it follows balance rather than
// notes, within +-6 dB, and never a boost below 30 Hz or above 18 kHz (rumble and air a mix
// left out are not put back).
namespace MatchCurve
{
    using Bands = std::array<float, ThirdOctaveBands::count>;

    constexpr float largestDb = 6.0f;
    constexpr double lowestBoostHz = 30.0, highestBoostHz = 18000.0;

    // Levels in dB as BandSpectrum gives them (-200 for an empty band). Bands above the
    // Nyquist frequency of either, or empty in either, get no correction.
    Bands fit (const Bands& referenceDb, const Bands& songDb) noexcept;

    // Mid and side together: one level difference, taken from both, is taken out of both
    // curves, so the side's level against the mid (the width) is matched too.
    struct Pair { Bands mid, side; };
    Pair fit (const Bands& referenceMidDb, const Bands& referenceSideDb, const Bands& songMidDb, const Bands& songSideDb) noexcept;
}
