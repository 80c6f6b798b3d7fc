/*
 * Measures how far a song's third-octave balance is from its reference's, and what a match curve
 * would leave of that gap. differences keeps the bands from 63 Hz to 16 kHz that are usable in
 * both spectra and takes their mean out. of then takes the curve's own mean over those same bands
 * and builds three means (difference squared, difference times curve, curve squared). From these,
 * afterDb gives the residual at any strength without going back over the bands.
 */
#include "MatchSummary.h"

#include <algorithm>
#include <cmath>

namespace
{
    struct Span { int from, to; };

    Span summaryBands() noexcept { return { ThirdOctaveBands::bandOf (63.0), ThirdOctaveBands::bandOf (16000.0) }; }

    // A band counts only when it is finite and above -150 dB, so a band at a -200 dB floor is left
    // out.
    bool usable (float db) noexcept { return std::isfinite (db) && db > -150.0f; }

    // Mean-removed difference per band, and which bands count.
    int differences (const MatchCurve::Bands& a, const MatchCurve::Bands& b, MatchCurve::Bands& out, std::array<bool, ThirdOctaveBands::count>& counted) noexcept
    {
        const auto [from, to] = summaryBands();
        double sum = 0.0;
        int n = 0;
        for (int band = from; band <= to; ++band)
        {
            const auto i = (size_t) band;
            counted[i] = usable (a[i]) && usable (b[i]);
            if (counted[i])
            {
                out[i] = a[i] - b[i];
                sum += out[i];
                ++n;
            }
        }
        // The mean of the counted bands is subtracted from each of them. With n at zero no band is
        // counted, and std::max only keeps the division defined.
        for (int band = from; band <= to; ++band)
            if (counted[(size_t) band])
                out[(size_t) band] -= (float) (sum / std::max (n, 1));
        return n;
    }
}

float MatchSummary::balanceErrorDb (const MatchCurve::Bands& referenceDb, const MatchCurve::Bands& songDb) noexcept
{
    // Only beforeDb is read, and it does not depend on the curve, so the curve passed here has no
    // effect.
    return of (referenceDb, songDb, {}).beforeDb;
}

MatchSummary MatchSummary::of (const MatchCurve::Bands& referenceDb, const MatchCurve::Bands& songDb,
                               const MatchCurve::Bands& curveDb) noexcept
{
    MatchCurve::Bands e {};
    std::array<bool, ThirdOctaveBands::count> counted {};
    const int n = differences (referenceDb, songDb, e, counted);
    // When no band counts, the result is all zeros, and beforeDb reads 0.
    if (n == 0)
        return {};

    // The curve's own mean is a level change, which the loudness loop undoes.
    const auto [from, to] = summaryBands();
    double curveMean = 0.0;
    for (int band = from; band <= to; ++band)
        if (counted[(size_t) band])
            curveMean += curveDb[(size_t) band];
    curveMean /= n;

    double ee = 0.0, ec = 0.0, cc = 0.0;
    for (int band = from; band <= to; ++band)
    {
        const auto i = (size_t) band;
        if (! counted[i])
            continue;
        const double c = curveDb[i] - curveMean;
        ee += (double) e[i] * e[i];
        ec += (double) e[i] * c;
        cc += c * c;
    }
    MatchSummary s;
    s.differenceSquares = (float) (ee / n);
    s.crossTerm = (float) (ec / n);
    s.curveSquares = (float) (cc / n);
    s.beforeDb = std::sqrt (s.differenceSquares);
    return s;
}

float MatchSummary::afterDb (float amount) const noexcept
{
    const float k = std::clamp (amount, 0.0f, 1.0f);
    // This is the mean of (e − k·c)² expanded: ee − 2k·ec + k²·cc. For example, with 4, 2 and 1 at
    // k = 1 it gives 4 − 4 + 1 = 1, so 1 dB. std::max stops rounding from going below zero.
    return std::sqrt (std::max (0.0f, differenceSquares - 2.0f * k * crossTerm + k * k * curveSquares));
}
