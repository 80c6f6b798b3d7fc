#pragma once

#include <cmath>
#include <optional>
#include <vector>

// Finds the gain before the limiter that makes a master as loud as asked, pass by pass: each
// pass renders with a correction and measures the result; the next correction follows from
// the passes so far (a secant through the last two, since limiting makes loudness grow less
// than the gain). Limiting on the loudest section is kept within a sane bound: when the target
// needs more, the search settles on the loudest master within it and says so.
class LoudnessSearch
{
public:
    struct Pass
    {
        double correctionDb;
        double integratedLufs;
        double limitingDb;   // on the loudest section, >= 0
    };

    explicit LoudnessSearch (double targetLufs, double toleranceLu = 0.1, double maximumLimitingDb = 6.0, int maximumPasses = 4)
        : target (targetLufs), tolerance (toleranceLu), maximumLimiting (maximumLimitingDb), maximumPasses (maximumPasses) {}

    double firstCorrection() const { return 0.0; }
    void add (const Pass& pass) { passes.push_back (pass); }

    // The correction for the next pass, or nullopt when the search is over.
    std::optional<double> nextCorrection() const;

    // The pass to keep: within tolerance and the limiting bound if one is, else the one closest
    // to the target within the bound, else the one with the least limiting.
    int best() const;
    bool reached() const;
    // The target lay beyond the limiting bound.
    bool heldByLimiting() const;

    const std::vector<Pass>& all() const { return passes; }
    double targetLufs() const { return target; }
    double maximumLimitingDb() const { return maximumLimiting; }

private:
    bool acceptable (const Pass& p) const { return p.limitingDb <= maximumLimiting + 0.05; }
    bool onTarget (const Pass& p) const { return std::abs (p.integratedLufs - target) <= tolerance; }

    double target, tolerance, maximumLimiting;
    int maximumPasses;
    std::vector<Pass> passes;
};
