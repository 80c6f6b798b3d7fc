#pragma once

#include <array>
#include <cmath>

// The 31 base-two third-octave bands of IEC 61260 from 20 Hz to 20 kHz: centre k is
// 1 kHz * 2^((k - 17) / 3), its edges a sixth of an octave either side.
namespace ThirdOctaveBands
{
    constexpr int count = 31;

    inline double centreHz (int band) noexcept { return 1000.0 * std::exp2 ((band - 17) / 3.0); }
    inline double lowerEdgeHz (int band) noexcept { return centreHz (band) * std::exp2 (-1.0 / 6.0); }
    inline double upperEdgeHz (int band) noexcept { return centreHz (band) * std::exp2 (1.0 / 6.0); }

    // The band a frequency falls in, or -1 outside them all.
    inline int bandOf (double hz) noexcept
    {
        if (! (hz >= lowerEdgeHz (0) && hz < upperEdgeHz (count - 1)))
            return -1;
        const int band = (int) std::floor (3.0 * std::log2 (hz / 1000.0) + 17.0 + 0.5);
        return band < 0 ? 0 : band >= count ? count - 1 : band;
    }
}
