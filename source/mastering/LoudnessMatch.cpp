#include "LoudnessMatch.h"

#include <algorithm>
#include <cmath>

void LoudnessMatch::prepare (double rate) noexcept
{
    sampleRate = rate;
    reset();
}

void LoudnessMatch::reset() noexcept
{
    current = 0.0f;
}

void LoudnessMatch::update (float master, float original, int numSamples) noexcept
{
    if (! (master >= silenceLufs && original >= silenceLufs) || numSamples <= 0)
        return;
    const float target = std::clamp (master - original, -limitDb, limitDb);
    const double keep = std::exp (-(double) numSamples / (smoothingSeconds * sampleRate));
    current = (float) (target + (current - target) * keep);
}
