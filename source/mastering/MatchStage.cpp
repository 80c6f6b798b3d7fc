#include "MatchStage.h"

#include <algorithm>
#include <cmath>

void MatchStage::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    maximumStepDb = (float) (slewDbPerSecond * updateInterval / rate);
    reset();
}

void MatchStage::reset() noexcept
{
    for (auto* lane : { &mid, &side })
    {
        lane->gains = lane->target;
        for (int s = 0; s < MatchEqDesign::sections; ++s)
        {
            const auto c = MatchEqDesign::coefficients (s, lane->gains[(size_t) s], rate);
            lane->coefficients[(size_t) s] = { c[0], c[1], c[2], c[3], c[4] };
        }
        lane->z1.fill (0.0);
        lane->z2.fill (0.0);
        lane->moving = false;
    }
    samplesToUpdate = 0;
}

void MatchStage::setTarget (const MatchEqDesign::Gains& midGains, const MatchEqDesign::Gains& sideGains) noexcept
{
    // A lane moves only toward a target it is not at: a flat stage that is told flat again
    // stays untouched (mid and side are not exact in floating point, so it must not run).
    mid.target = midGains;
    side.target = sideGains;
    mid.moving = mid.moving || mid.gains != mid.target;
    side.moving = side.moving || side.gains != side.target;
}

bool MatchStage::flat (const Lane& lane) const noexcept
{
    // Flat once the filters' memory has emptied too (two samples after the gains reached 0).
    const auto zero = [] (double x) { return x == 0.0; };
    return ! lane.moving && std::all_of (lane.gains.begin(), lane.gains.end(), [] (float g) { return g == 0.0f; })
           && std::all_of (lane.z1.begin(), lane.z1.end(), zero) && std::all_of (lane.z2.begin(), lane.z2.end(), zero);
}

bool MatchStage::isFlatAndSettled() const noexcept { return flat (mid) && flat (side); }

void MatchStage::step (Lane& lane) noexcept
{
    if (! lane.moving)
        return;
    bool arrived = true;
    for (int s = 0; s < MatchEqDesign::sections; ++s)
    {
        float& g = lane.gains[(size_t) s];
        const float t = lane.target[(size_t) s];
        if (g == t)
            continue;
        g = std::abs (t - g) <= maximumStepDb ? t : g + std::copysign (maximumStepDb, t - g);
        arrived = arrived && g == t;
        const auto c = MatchEqDesign::coefficients (s, g, rate);
        lane.coefficients[(size_t) s] = { c[0], c[1], c[2], c[3], c[4] };
    }
    lane.moving = ! arrived;
}

float MatchStage::run (Lane& lane, float input) noexcept
{
    // Transposed direct form II in double: low sections at 44.1 kHz sit close to the unit circle.
    double x = input;
    for (int s = 0; s < MatchEqDesign::sections; ++s)
    {
        const auto& c = lane.coefficients[(size_t) s];
        double& z1 = lane.z1[(size_t) s];
        double& z2 = lane.z2[(size_t) s];
        const double y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        x = y;
    }
    return (float) x;
}

void MatchStage::process (float* left, float* right, int numSamples) noexcept
{
    if (isFlatAndSettled())
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        if (samplesToUpdate == 0)
        {
            step (mid);
            step (side);
            samplesToUpdate = updateInterval;
        }
        --samplesToUpdate;
        if (right == nullptr)
        {
            left[i] = run (mid, left[i]);
            continue;
        }
        const float m = 0.5f * (left[i] + right[i]), s = 0.5f * (left[i] - right[i]);
        const float mo = run (mid, m), so = run (side, s);
        left[i] = mo + so;
        right[i] = mo - so;
    }
}
