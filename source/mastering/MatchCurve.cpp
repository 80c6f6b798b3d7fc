/*
 * Builds the match curve in three steps. First it takes each band's reference-minus-song
 * difference where both spectra hold music. Then it measures the overall level change those
 * differences would cause to the song's power and subtracts it. Last, it smooths the curve and
 * limits it. The mid/side fit pools the power of both lanes, so one offset is taken from both.
 */
#include "MatchCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int count = ThirdOctaveBands::count;
    // Under this a band holds no music worth matching (the spectrum's empty-band mark is -200).
    constexpr float emptyDb = -150.0f;
}

namespace
{
    struct Lane
    {
        // A band counts only when both spectra are above emptyDb; every other band keeps a zero
        // difference and, in shape, a zero curve.
        std::array<bool, count> usable {};
        MatchCurve::Bands difference {};
    };

    Lane differenceOf (const MatchCurve::Bands& referenceDb, const MatchCurve::Bands& songDb) noexcept
    {
        Lane lane;
        for (int b = 0; b < count; ++b)
        {
            lane.usable[(size_t) b] = referenceDb[(size_t) b] > emptyDb && songDb[(size_t) b] > emptyDb;
            lane.difference[(size_t) b] = lane.usable[(size_t) b] ? referenceDb[(size_t) b] - songDb[(size_t) b] : 0.0f;
        }
        return lane;
    }

    // The song's power, and that power moved by the differences.
    void addPower (const Lane& lane, const MatchCurve::Bands& songDb, double& power, double& moved) noexcept
    {
        for (int b = 0; b < count; ++b)
            if (lane.usable[(size_t) b])
            {
                // p times 10^(difference/10) is the reference's band power, so moved sums the
                // reference's power over usable bands: two bands at 0 dB in the song and 3 dB in
                // the reference give power 2, moved about 4, an offset of 3 dB.
                const double p = std::pow (10.0, songDb[(size_t) b] / 10.0);
                power += p;
                moved += p * std::pow (10.0, lane.difference[(size_t) b] / 10.0);
            }
    }

    MatchCurve::Bands shape (Lane lane, float offset) noexcept
    {
        for (int b = 0; b < count; ++b)
            if (lane.usable[(size_t) b])
                lane.difference[(size_t) b] -= offset;

        // A triangle an octave either side (weights 1 2 3 2 1 over five bands), over usable bands.
        MatchCurve::Bands curve {};
        constexpr float weights[] = { 1.0f, 2.0f, 3.0f, 2.0f, 1.0f };
        for (int b = 0; b < count; ++b)
        {
            if (! lane.usable[(size_t) b])
                continue;
            // The weight is renormalised over usable neighbours, so edges and gaps are not pulled
            // toward zero; b is usable, so weight is at least 3. A lone 6 dB difference among
            // zeros gives 18/9 = 2 dB there and 12/9 dB a band away.
            float sum = 0.0f, weight = 0.0f;
            for (int k = -2; k <= 2; ++k)
            {
                const int n = b + k;
                if (n >= 0 && n < count && lane.usable[(size_t) n])
                {
                    sum += weights[k + 2] * lane.difference[(size_t) n];
                    weight += weights[k + 2];
                }
            }
            curve[(size_t) b] = sum / weight;
        }

        for (int b = 0; b < count; ++b)
        {
            float& c = curve[(size_t) b];
            c = std::clamp (c, -MatchCurve::largestDb, MatchCurve::largestDb);
            const double hz = ThirdOctaveBands::centreHz (b);
            // Outside the boost range only cuts survive: +4 dB at 20 Hz becomes 0, -4 dB stays.
            if (hz < MatchCurve::lowestBoostHz || hz > MatchCurve::highestBoostHz)
                c = std::min (c, 0.0f);
        }
        return curve;
    }

    // With no usable band the power is zero and no offset is taken.
    float offsetOf (double power, double moved) noexcept { return power > 0.0 ? (float) (10.0 * std::log10 (moved / power)) : 0.0f; }
}

MatchCurve::Bands MatchCurve::fit (const Bands& referenceDb, const Bands& songDb) noexcept
{
    // The level difference, as the song's power would move: the curve leaves the song's
    // overall power where it was.
    const auto lane = differenceOf (referenceDb, songDb);
    double power = 0.0, moved = 0.0;
    addPower (lane, songDb, power, moved);
    return shape (lane, offsetOf (power, moved));
}

MatchCurve::Pair MatchCurve::fit (const Bands& referenceMidDb, const Bands& referenceSideDb, const Bands& songMidDb, const Bands& songSideDb) noexcept
{
    const auto mid = differenceOf (referenceMidDb, songMidDb), side = differenceOf (referenceSideDb, songSideDb);
    double power = 0.0, moved = 0.0;
    addPower (mid, songMidDb, power, moved);
    addPower (side, songSideDb, power, moved);
    const float offset = offsetOf (power, moved);
    return { shape (mid, offset), shape (side, offset) };
}
