#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

// A plain decimal number, whole and finite: "-3.5", "+2", "1e3". Words, "nan", "inf", hex and
// trailing text are refused. Read with from_chars, which is exact and does not follow the
// locale; JUCE's readers overflow a signed int on a long exponent.
namespace DecimalNumber
{
    inline std::optional<double> parse (std::string_view text) noexcept
    {
        while (! text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix (1);
        while (! text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix (1);
        const bool plus = ! text.empty() && text.front() == '+';
        if (plus)
            text.remove_prefix (1);
        if (text.empty() || ! ((text.front() == '-' && ! plus) || text.front() == '.' || (text.front() >= '0' && text.front() <= '9')))
            return std::nullopt;

        double value = 0.0;
        const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value, std::chars_format::general);
        if (error != std::errc() || end != text.data() + text.size() || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }
}
