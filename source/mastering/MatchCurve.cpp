#include "MatchCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int count = ThirdOctaveBands::count;
    // Under this a band holds no music worth matching (the spectrum's empty-band mark is -200).
    constexpr float emptyDb = -150.0f;
}

MatchCurve::Bands MatchCurve::fit (const Bands& referenceDb, const Bands& songDb) noexcept
{
    std::array<bool, count> usable {};
    Bands difference {};
    for (int b = 0; b < count; ++b)
    {
        usable[(size_t) b] = referenceDb[(size_t) b] > emptyDb && songDb[(size_t) b] > emptyDb;
        difference[(size_t) b] = usable[(size_t) b] ? referenceDb[(size_t) b] - songDb[(size_t) b] : 0.0f;
    }

    // The level difference, as the song's power would move: the curve leaves the song's
    // overall power where it was.
    double power = 0.0, moved = 0.0;
    for (int b = 0; b < count; ++b)
        if (usable[(size_t) b])
        {
            const double p = std::pow (10.0, songDb[(size_t) b] / 10.0);
            power += p;
            moved += p * std::pow (10.0, difference[(size_t) b] / 10.0);
        }
    const float offset = power > 0.0 ? (float) (10.0 * std::log10 (moved / power)) : 0.0f;
    for (int b = 0; b < count; ++b)
        if (usable[(size_t) b])
            difference[(size_t) b] -= offset;

    // A triangle an octave either side (weights 1 2 3 2 1 over five bands), over usable bands.
    Bands curve {};
    constexpr float weights[] = { 1.0f, 2.0f, 3.0f, 2.0f, 1.0f };
    for (int b = 0; b < count; ++b)
    {
        if (! usable[(size_t) b])
            continue;
        float sum = 0.0f, weight = 0.0f;
        for (int k = -2; k <= 2; ++k)
        {
            const int n = b + k;
            if (n >= 0 && n < count && usable[(size_t) n])
            {
                sum += weights[k + 2] * difference[(size_t) n];
                weight += weights[k + 2];
            }
        }
        curve[(size_t) b] = sum / weight;
    }

    for (int b = 0; b < count; ++b)
    {
        float& c = curve[(size_t) b];
        c = std::clamp (c, -largestDb, largestDb);
        const double hz = ThirdOctaveBands::centreHz (b);
        if (hz < lowestBoostHz || hz > highestBoostHz)
            c = std::min (c, 0.0f);
    }
    return curve;
}
