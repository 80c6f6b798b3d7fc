#pragma once

#include <cstddef>
#include <cstdint>

// Well-formed UTF-8 as the Unicode Standard defines it (chapter 3, table 3-7): every sequence
// complete, no overlong form (C0, C1, E0 80-9F, F0 80-8F), no surrogate (ED A0-BF), nothing
// above U+10FFFF (F4 90-BF, F5-FF), no continuation byte without its lead. JUCE's own check
// looks at lead bytes alone and lets all of these through; the readers of saved states and of
// update documents take only text that passes this.
namespace Utf8
{
    inline bool isWellFormed (const char* text, std::size_t length) noexcept
    {
        const auto* s = reinterpret_cast<const std::uint8_t*> (text);
        std::size_t i = 0;
        while (i < length)
        {
            const std::uint8_t b = s[i];
            if (b < 0x80)
            {
                ++i;
                continue;
            }

            int continuation = 0;
            std::uint8_t low = 0x80, high = 0xbf;   // the allowed range of the second byte
            if (b >= 0xc2 && b <= 0xdf)      continuation = 1;
            else if (b == 0xe0)              { continuation = 2; low = 0xa0; }
            else if (b == 0xed)              { continuation = 2; high = 0x9f; }
            else if (b >= 0xe1 && b <= 0xef) continuation = 2;
            else if (b == 0xf0)              { continuation = 3; low = 0x90; }
            else if (b == 0xf4)              { continuation = 3; high = 0x8f; }
            else if (b >= 0xf1 && b <= 0xf3) continuation = 3;
            else                             return false;   // 80-C1 and F5-FF never lead

            if (length - i <= (std::size_t) continuation)
                return false;
            if (s[i + 1] < low || s[i + 1] > high)
                return false;
            for (int k = 2; k <= continuation; ++k)
                if (s[i + (std::size_t) k] < 0x80 || s[i + (std::size_t) k] > 0xbf)
                    return false;
            i += (std::size_t) continuation + 1;
        }
        return true;
    }
}
