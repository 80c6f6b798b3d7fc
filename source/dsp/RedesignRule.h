#pragma once

#include <cmath>

// When a filter that follows a smoothed control is designed again: once the control has moved
// by more than 0.002 since the last design (so a ramp costs a few designs, not one a block),
// and once more when the control comes to rest anywhere else, so the final design is exactly
// the resting value whatever the block size that carried the ramp.
class RedesignRule
{
public:
    static constexpr float threshold = 0.002f;

    // True when the filter should be designed for `value` now; remembers it as designed.
    bool shouldRedesign (float value, bool settled) noexcept
    {
        if (std::abs (value - designed) <= threshold && ! (settled && value != designed))
            return false;
        designed = value;
        return true;
    }

    void forget() noexcept { designed = -1.0f; }
    float lastDesigned() const noexcept { return designed; }

private:
    float designed = -1.0f;
};
