#include "JsonFiles.h"
#include "text/Utf8.h"

#include <algorithm>

namespace qvupdate
{
    juce::File updatesFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Quorvel").getChildFile ("Updates");

        const auto custom = juce::SystemStats::getEnvironmentVariable ("QUORVEL_UPDATE_DIR", {}).trim();
        if (custom.isNotEmpty() && juce::File::isAbsolutePath (custom))
            folder = juce::File (custom);

        if (! folder.isDirectory())
            folder.createDirectory();
        return folder;
    }

    juce::File feedCacheFile() { return updatesFolder().getChildFile ("feed.json"); }
    juce::File stateFile()     { return updatesFolder().getChildFile ("state.json"); }

    juce::InterProcessLock& stateLock()
    {
        static juce::InterProcessLock lock ("QuorvelUpdatesState");
        return lock;
    }

    bool isSafeForJuceParser (const juce::String& text) noexcept
    {
        int depth = 0, digits = 0;
        bool inString = false, escaped = false;
        juce::juce_wchar previous = 0, beforeDigits = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); previous = *p, ++p)
        {
            const auto c = *p;
            const bool digit = c >= '0' && c <= '9';
            if (! digit)
                digits = 0;

            if (inString)
            {
                if (escaped)          escaped = false;
                else if (c == '\\')   escaped = true;
                else if (c == '"')    inString = false;
            }
            else if (digit)
            {
                if (digits++ == 0)
                    beforeDigits = previous;
                // A fraction's or an exponent's digits are read as a double; only a number's
                // leading digits are gathered as a 64-bit integer.
                if (digits > maximumJsonIntegerDigits && beforeDigits != '.' && beforeDigits != 'e' && beforeDigits != 'E')
                    return false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maximumJsonNesting)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                --depth;
            }
        }
        return true;
    }

    juce::var parseJson (const juce::String& text)
    {
        if (! isSafeForJuceParser (text))
            return {};
        return juce::JSON::parse (text);
    }

    juce::var parseJsonBytes (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*> (data);
        if (bytes == nullptr || size > (size_t) maximumJsonBytes)
            return {};

        // Text ends at its first zero byte. UTF-16 with a byte-order mark goes through JUCE's
        // conversion; anything else must be valid UTF-8, which JUCE's UTF-8 code assumes and
        // reads out of bounds without.
        const auto length = (int) (std::find (bytes, bytes + size, '\0') - bytes);
        const auto lead = [bytes, length] (int i) { return i < length ? (juce::uint8) bytes[i] : 0; };
        const bool utf16 = (lead (0) == 0xff && lead (1) == 0xfe) || (lead (0) == 0xfe && lead (1) == 0xff);
        if (utf16)
            return parseJson (juce::String::createStringFromData (bytes, (int) size));
        const int start = lead (0) == 0xef && lead (1) == 0xbb && lead (2) == 0xbf ? 3 : 0;   // UTF-8's mark
        if (! Utf8::isWellFormed (bytes + start, (size_t) (length - start)))
            return {};
        return parseJson (juce::String::fromUTF8 (bytes + start, length - start));
    }

    juce::var readJsonFile (const juce::File& file)
    {
        if (! file.existsAsFile() || file.getSize() > maximumJsonBytes)
            return {};
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return {};
        return parseJsonBytes (bytes.getData(), bytes.getSize());
    }

    void writeJsonFile (const juce::File& file, const juce::var& value)
    {
        const auto text = juce::JSON::toString (value);
        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

        {
            juce::FileOutputStream out (temporary.getFile(), 16384);
            if (! out.openedOk())
                return;
            out.writeText (text.replace ("\r\n", "\n").replace ("\n", "\r\n"), false, false, nullptr);
            out.flush();
            if (out.getStatus().failed())
                return;
        }

        temporary.overwriteTargetFileWithTemporary();
    }
}
