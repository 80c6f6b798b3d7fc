#pragma once

#include <cmath>

// dB <-> linear gain with the -100 dB floor used throughout the chain.
namespace Db
{
    inline float toGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f; }

    inline float fromGain (float gain) noexcept
    {
        return gain > 0.0f ? std::fmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
    }

    // The same, evaluated in double for ratios of double accumulators.
    inline float fromGain (double gain) noexcept
    {
        return gain > 0.0 ? (float) std::fmax (-100.0, 20.0 * std::log10 (gain)) : -100.0f;
    }
}
