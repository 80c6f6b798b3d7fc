#include "LoudnessSearch.h"

#include <algorithm>
#include <cmath>

std::optional<double> LoudnessSearch::nextCorrection() const
{
    if (passes.empty())
        return firstCorrection();

    const auto& last = passes.back();
    if ((onTarget (last) && acceptable (last)) || (int) passes.size() >= maximumPasses || ! std::isfinite (last.integratedLufs))
        return std::nullopt;

    // Loudness per dB of gain: 1 without limiting, less with it; measured from the last two passes.
    double slope = 1.0;
    if (passes.size() >= 2)
    {
        const auto& before = passes[passes.size() - 2];
        const double gain = last.correctionDb - before.correctionDb;
        if (std::abs (gain) > 0.01)
            slope = std::clamp ((last.integratedLufs - before.integratedLufs) / gain, 0.1, 1.0);
    }

    double step = (target - last.integratedLufs) / slope;

    // Limiting grows by the part of the gain that does not become loudness (all of it, until
    // two passes have measured the slope); keep it in bounds.
    const double limitingPerDb = passes.size() >= 2 ? std::max (0.25, 1.0 - slope) : 1.0;
    if (! acceptable (last))
        step = std::min (step, -(last.limitingDb - maximumLimiting) / limitingPerDb);
    else if (step > 0.0 && passes.size() >= 2 && slope < 1.0)
        step = std::min (step, (maximumLimiting - last.limitingDb) / limitingPerDb);

    step = std::clamp (step, -24.0, 24.0);
    if (std::abs (step) < 0.005)
        return std::nullopt;
    return last.correctionDb + step;
}

int LoudnessSearch::best() const
{
    int chosen = -1;
    const auto distance = [&] (const Pass& p) { return std::abs (p.integratedLufs - target); };
    for (int i = 0; i < (int) passes.size(); ++i)
        if (acceptable (passes[(size_t) i]) && (chosen < 0 || distance (passes[(size_t) i]) < distance (passes[(size_t) chosen])))
            chosen = i;
    if (chosen >= 0)
        return chosen;
    for (int i = 0; i < (int) passes.size(); ++i)
        if (chosen < 0 || passes[(size_t) i].limitingDb < passes[(size_t) chosen].limitingDb)
            chosen = i;
    return chosen;
}

bool LoudnessSearch::reached() const
{
    const int i = best();
    return i >= 0 && onTarget (passes[(size_t) i]) && acceptable (passes[(size_t) i]);
}

bool LoudnessSearch::heldByLimiting() const
{
    if (reached() || passes.empty())
        return false;
    // Louder than the kept pass was asked for, and a pass at or beyond the bound showed it.
    const auto& kept = passes[(size_t) best()];
    const bool wantedLouder = kept.integratedLufs < target;
    const bool boundMet = std::any_of (passes.begin(), passes.end(), [&] (const Pass& p) { return p.limitingDb >= maximumLimiting - 0.5; });
    return wantedLouder && boundMet;
}
