#include "render/ArgumentReader.h"
#include "SnapshotOptions.h"

juce::String SnapshotOptions::usage()
{
    return "usage: kelvane-snapshot OUT.png [--scale 1.0-1.5] [--finish gold|walnut] [--set ID=VALUE]...\n"
           "                        [--play demo|FILE [--at SECONDS] [--compare]] [--print-meters]\n"
           "                        [--feed FILE|URL [--open-update-card]] [--reference FILE]\n"
           "Opens the Kelvane editor on a new processor without a display and writes a PNG of the\n"
           "window. --set takes parameters by id in their own units, as kelvane-render does.\n"
           "--play runs the demo song or an audio file through the processor up to --at (default:\n"
           "its end), the last second in real time with the editor open, so the meters show that moment.\n"
           "--compare lights the COMPARE key while it plays (the level-matched original is heard).\n"
           "--print-meters also prints the loudness readout as the picture shows it, one\n"
           "'name value unit' line a figure (\"--.-\" where there is no value yet).\n"
           "--feed offers updates from a feed file or a feed served on this machine (never the maker's\n"
           "endpoint); --open-update-card opens the notice's card.\n"
           "--reference takes a reference song as the REFERENCE key does, before any audio plays.\n";
}

std::optional<SnapshotOptions> SnapshotOptions::parse (const juce::StringArray& args, juce::String& error)
{
    SnapshotOptions options;
    juce::StringArray positional;

    ArgumentReader reader (args, error);
    while (reader.next())
    {
        const auto& arg = reader.current();

        if (arg == "--help" || arg == "-h")
        {
            options.help = true;
        }
        else if (arg == "--scale")
        {
            const auto value = reader.valueOf ("--scale");
            if (! value)
                return std::nullopt;
            const auto text = value->trim();
            const bool numeric = text.isNotEmpty() && text.containsOnly ("0123456789.");
            const float scale = text.getFloatValue();
            if (! numeric || scale < 1.0f || scale > 1.5f)
            {
                error = "--scale takes a number from 1.0 to 1.5, not '" + *value + "'";
                return std::nullopt;
            }
            options.scale = scale;
        }
        else if (arg == "--finish")
        {
            const auto value = reader.valueOf ("--finish");
            if (! value)
                return std::nullopt;
            if (! value->equalsIgnoreCase ("gold") && ! value->equalsIgnoreCase ("walnut"))
            {
                error = "--finish takes gold or walnut, not '" + *value + "'";
                return std::nullopt;
            }
            options.walnut = value->equalsIgnoreCase ("walnut");
            options.finishGiven = true;
        }
        else if (arg == "--set")
        {
            if (! reader.takeSetting ("--set", options.settings))
                return std::nullopt;
        }
        else if (arg == "--reference")
        {
            const auto value = reader.valueOf ("--reference");
            if (! value)
                return std::nullopt;
            if (value->isEmpty())
            {
                error = "--reference takes an audio file";
                return std::nullopt;
            }
            options.reference = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
        }
        else if (arg == "--play")
        {
            const auto value = reader.valueOf ("--play");
            if (! value)
                return std::nullopt;
            if (value->isEmpty())
            {
                error = "--play takes demo or an audio file";
                return std::nullopt;
            }
            options.play = *value;
        }
        else if (arg == "--at")
        {
            const auto value = reader.valueOf ("--at");
            if (! value)
                return std::nullopt;
            const auto text = value->trim();
            if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.getDoubleValue() < 0.0)
            {
                error = "--at takes a time in seconds, not '" + *value + "'";
                return std::nullopt;
            }
            options.at = text.getDoubleValue();
        }
        else if (arg == "--feed")
        {
            const auto value = reader.valueOf ("--feed");
            if (! value)
                return std::nullopt;
            if (value->isEmpty())
            {
                error = "--feed takes a feed file or a local feed URL";
                return std::nullopt;
            }
            options.feed = *value;
        }
        else if (arg == "--open-update-card")
        {
            options.openUpdateCard = true;
        }
        else if (arg == "--print-meters")
        {
            options.printMeters = true;
        }
        else if (arg == "--compare")
        {
            options.compare = true;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
        else
        {
            positional.add (arg);
        }
    }

    if (options.help)
        return options;

    if (options.openUpdateCard && options.feed.isEmpty())
    {
        error = "--open-update-card needs --feed";
        return std::nullopt;
    }

    if (options.at >= 0.0 && options.play.isEmpty())
    {
        error = "--at needs --play";
        return std::nullopt;
    }

    if (options.compare && options.play.isEmpty())
    {
        error = "--compare needs --play";
        return std::nullopt;
    }

    if (positional.size() != 1)
    {
        error = positional.isEmpty() ? "no output file given" : "one output file only";
        return std::nullopt;
    }

    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    if (! options.output.hasFileExtension ("png"))
    {
        error = "the output must be a .png file: " + options.output.getFullPathName();
        return std::nullopt;
    }
    if (! options.output.getParentDirectory().isDirectory())
    {
        error = "no such folder: " + options.output.getParentDirectory().getFullPathName();
        return std::nullopt;
    }
    return options;
}
