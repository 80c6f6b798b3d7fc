#pragma once

#include <cmath>

// The coefficient of a one-pole smoother with time constant `seconds`: exp(-1 / (T × fs)),
// computed in double and rounded once.
inline float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}
