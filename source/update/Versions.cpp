/*
 * Turns version texts into lists of numbers and compares them piece by piece. Offers, the service
 * and the skip list all use this to order releases.
 */
#include "Versions.h"

namespace qvupdate
{
    juce::Array<int> parseVersion (const juce::String& version)
    {
        auto text = version.trim();
        if (text.startsWithChar ('v') || text.startsWithChar ('V'))
            text = text.substring (1);

        juce::StringArray pieces;
        pieces.addTokens (text, ".", "");

        juce::Array<int> numbers;
        for (const auto& piece : pieces)
        {
            constexpr int largest = 999999999;   // long runs of digits stop here instead of overflowing
            int value = 0;
            for (auto p = piece.getCharPointer(); ! p.isEmpty() && p.isDigit(); ++p)
                value = value > largest / 10 ? largest : juce::jmin (value * 10 + (int) (*p - '0'), largest);
            numbers.add (value);
        }
        return numbers;
    }

    int compareVersions (const juce::String& a, const juce::String& b)
    {
        const auto x = parseVersion (a), y = parseVersion (b);
        for (int i = 0; i < juce::jmax (x.size(), y.size()); ++i)
        {
            const int u = x[i], v = y[i];   // out of range reads as 0
            if (u != v)
                return u < v ? -1 : 1;
        }
        return 0;
    }
}
