#pragma once

#include <cmath>

// What a host hands in is not always audio: a faulty plug-in upstream or an uninitialised
// buffer can pass NaN, infinities or absurd values, and one of them in a filter's or
// envelope's state silences or blasts everything after it for good. Such samples become
// silence before any stage sees them; everything within +60 dBFS passes untouched.
namespace InputGuard
{
    inline constexpr float largestSample = 1000.0f;   // +60 dBFS, beyond any real signal

    // Replaces the samples that are not finite or beyond largestSample with 0 and returns how
    // many there were. A clean block is read once and left alone.
    inline int clean (float* samples, int numSamples) noexcept
    {
        bool ordinary = true;
        for (int i = 0; i < numSamples; ++i)
            ordinary &= std::abs (samples[i]) <= largestSample;   // false for NaN too
        if (ordinary)
            return 0;

        int replaced = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            if (! (std::abs (samples[i]) <= largestSample))
            {
                samples[i] = 0.0f;
                ++replaced;
            }
        }
        return replaced;
    }
}
