#include "JsonFiles.h"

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

    bool isNestingWithin (const juce::String& text, int maximumDepth) noexcept
    {
        int depth = 0;
        bool inString = false, escaped = false;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (inString)
            {
                if (escaped)          escaped = false;
                else if (c == '\\')   escaped = true;
                else if (c == '"')    inString = false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maximumDepth)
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
        if (! isNestingWithin (text, maximumJsonNesting))
            return {};
        return juce::JSON::parse (text);
    }

    juce::var readJsonFile (const juce::File& file)
    {
        constexpr juce::int64 maximumSize = 2 * 1024 * 1024;
        if (! file.existsAsFile() || file.getSize() > maximumSize)
            return {};
        return parseJson (file.loadFileAsString());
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
