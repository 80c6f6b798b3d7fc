#pragma once

#include "MatchCurve.h"

// How far a song's balance is from its reference's, and how far the match curve takes it: the
// RMS over the third-octave bands from 63 Hz to 16 kHz of the level difference, its mean taken
// out (the loudness loop sets the level). For the readout and the report.
struct MatchSummary
{
    // Of two spectra in dB (mid against mid); bands empty in either are left out.
    static float balanceErrorDb (const MatchCurve::Bands& referenceDb, const MatchCurve::Bands& songDb) noexcept;

    // The difference before the match, and the sums that give what is left at any MATCH amount.
    static MatchSummary of (const MatchCurve::Bands& referenceDb, const MatchCurve::Bands& songDb,
                            const MatchCurve::Bands& curveDb) noexcept;

    // What the curve leaves, taken at amount (0 to 1) of its strength.
    float afterDb (float amount) const noexcept;

    float beforeDb = 0.0f;
    float differenceSquares = 0.0f, crossTerm = 0.0f, curveSquares = 0.0f;   // means over the bands
};
