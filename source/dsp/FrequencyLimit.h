#pragma once

#include <algorithm>

// The biquad designs turn unstable for corners above Nyquist (sin ω changes sign), which
// the fixed corners of the chain (9, 10 kHz shelves, 6.5 kHz split) reach at low sample
// rates. Every designed corner is held below 0.45 × the sample rate.
inline float limitToBand (float hz, double sampleRate) noexcept
{
    return (float) std::min ((double) hz, 0.45 * sampleRate);
}
