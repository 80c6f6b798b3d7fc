#pragma once

#include "MatchCurve.h"

#include <algorithm>
#include <cmath>
#include <string>

// The match curve read per octave band, 31.5 Hz to 16 kHz: what the window and the report say
// of it, and where it reached its limit.
namespace MatchOctaves
{
    constexpr int count = 10;

    // The third-octave band at the octave's centre.
    constexpr int band (int octave) noexcept { return 2 + 3 * octave; }

    // "31.5", "1k" (unit: "31.5 Hz", "1 kHz").
    inline std::string name (int octave, bool unit)
    {
        static const char* names[] { "31.5", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k" };
        const std::string n = names[std::clamp (octave, 0, count - 1)];
        if (! unit)
            return n;
        return n.back() == 'k' ? n.substr (0, n.size() - 1) + " kHz" : n + " Hz";
    }

    // Mid or side held at the curve's limit there.
    inline bool atLimit (const MatchCurve::Pair& curves, int octave) noexcept
    {
        const auto b = (std::size_t) band (octave);
        return std::max (std::abs (curves.mid[b]), std::abs (curves.side[b])) >= MatchCurve::largestDb - 0.05f;
    }

    // "500 Hz, 1 kHz", or empty where the curve reached its limit nowhere.
    inline std::string limited (const MatchCurve::Pair& curves)
    {
        std::string list;
        for (int o = 0; o < count; ++o)
            if (atLimit (curves, o))
                list += (list.empty() ? "" : ", ") + name (o, true);
        return list;
    }
}
