/*
 * Turns a reference fingerprint into one line of space-separated text and reads such a line back.
 * toText writes the tag, the version, the channel count, the three loudness figures, every mid
 * band and then every side band, and last the name as lowercase hex, so a name with spaces in it
 * stays one token. fromText splits the line into tokens, reads each field, checks the bounds, and
 * then writes the result out again. It accepts the line only if that rewrite matches the input
 * byte for byte.
 */
#include "ReferenceFingerprint.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace
{
    // The first token of every line; fromText refuses any line that starts with anything else.
    const char* const tag = "kelvane-reference";
    // The longest name in bytes; bytesOf refuses hex longer than twice this, and isWithinBounds
    // checks the same limit.
    constexpr std::size_t longestName = 200;

    // NaN and infinities fail because of the isfinite test, whatever the range.
    bool within (float x, float low, float high) noexcept { return std::isfinite (x) && x >= low && x <= high; }

    // Writes two lowercase digits per byte, high nibble first: a byte of value 75 becomes "4b". An
    // empty name gives an empty string.
    std::string hexOf (const std::string& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : bytes)
        {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }

    // The inverse of hexOf. It takes only lowercase digits, the only ones hexOf writes, and
    // refuses odd lengths and anything over 400 characters before decoding.
    std::optional<std::string> bytesOf (const std::string& hex)
    {
        if (hex.size() % 2 != 0 || hex.size() > 2 * longestName)
            return std::nullopt;
        const auto value = [] (char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        std::string bytes;
        for (std::size_t i = 0; i < hex.size(); i += 2)
        {
            const int high = value (hex[i]), low = value (hex[i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes += (char) (high * 16 + low);
        }
        return bytes;
    }

    // A number as strtof reads it, and nothing else in the token.
    bool readFloat (const std::string& token, float& out)
    {
        // The length cap keeps out oversized tokens. The end-pointer test refuses tokens with
        // trailing characters, such as "1.5x". Tokens that strtof reads as "nan" or "inf" pass
        // here and are caught later by isWithinBounds.
        if (token.empty() || token.size() > 32)
            return false;
        char* end = nullptr;
        out = std::strtof (token.c_str(), &end);
        return end == token.c_str() + token.size();
    }
}

bool ReferenceFingerprint::isWithinBounds() const noexcept
{
    // Only mono or stereo is accepted.
    if (! (channels == 1 || channels == 2) || name.size() > longestName)
        return false;
    if (! within (integratedLufs, -70.0f, 0.0f) || ! within (truePeakDbtp, -70.0f, 12.0f) || ! within (loudnessRangeLu, 0.0f, 60.0f))
        return false;
    // An empty band stored at exactly emptyBandDb passes, because the lower bound is inclusive.
    for (int b = 0; b < bands; ++b)
        if (! within (midDb[(size_t) b], emptyBandDb, 20.0f) || ! within (sideDb[(size_t) b], emptyBandDb, 20.0f))
            return false;
    return true;
}

std::string ReferenceFingerprint::toText() const
{
    std::string text = std::string (tag) + " " + std::to_string (version) + " " + std::to_string (channels);
    char number[32];
    const auto add = [&] (float x) {
        // Nine significant digits are enough to read any float back to the same value, so the
        // rewrite check in fromText matches.
        std::snprintf (number, sizeof (number), " %.9g", (double) x);
        text += number;
    };
    add (integratedLufs);
    add (truePeakDbtp);
    add (loudnessRangeLu);
    for (float x : midDb)
        add (x);
    for (float x : sideDb)
        add (x);
    // An empty name leaves the line ending in a single space, which fromText relies on.
    text += " " + hexOf (name);
    return text;
}

std::optional<ReferenceFingerprint> ReferenceFingerprint::fromText (const std::string& text)
{
    // Tag, version and channels, then three loudness figures, both spectra, and the name.
    constexpr std::size_t fields = 3 + 3 + 2 * bands + 1;
    if (text.size() > 4096)
        return std::nullopt;
    std::istringstream in (text);
    std::vector<std::string> tokens;
    // Keeping at most one token beyond the expected count bounds the vector, and any line that
    // long is still refused by the count check below.
    for (std::string token; in >> token;)
        if (tokens.size() < fields + 1)
            tokens.push_back (token);
    // The name of an unnamed reference is an empty last token, which the stream drops.
    if (tokens.size() == fields - 1 && ! text.empty() && text.back() == ' ')
        tokens.emplace_back();
    if (tokens.size() != fields || tokens[0] != tag || tokens[1] != std::to_string (version))
        return std::nullopt;

    ReferenceFingerprint f;
    if (tokens[2] == "1" || tokens[2] == "2")
        f.channels = tokens[2] == "1" ? 1 : 2;
    else
        return std::nullopt;
    std::size_t next = 3;
    // Once a read fails, the && stops further reads and next stops advancing; the name decoded
    // afterwards is discarded because ok is false.
    bool ok = readFloat (tokens[next++], f.integratedLufs) && readFloat (tokens[next++], f.truePeakDbtp)
              && readFloat (tokens[next++], f.loudnessRangeLu);
    for (auto* spectrum : { &f.midDb, &f.sideDb })
        for (auto& x : *spectrum)
            ok = ok && readFloat (tokens[next++], x);
    const auto name = bytesOf (tokens[next]);
    if (! ok || ! name)
        return std::nullopt;
    f.name = *name;
    // Exactly the line this version writes: no other spacing, spelling of numbers or case.
    if (! f.isWithinBounds() || f.toText() != text)
        return std::nullopt;
    return f;
}
