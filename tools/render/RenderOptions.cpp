#include "ArgumentReader.h"
#include "RenderOptions.h"

juce::String RenderOptions::usage()
{
    return "usage: kelvane-render IN OUT [OPTIONS]\n"
           "       kelvane-render --demo OUT [OPTIONS]\n"
           "       kelvane-render --album OUTDIR IN... [OPTIONS]\n"
           "options: [--set ID=VALUE]... [--target-lufs L] [--block N] [--single-pass] [--report json]\n"
           "         [--bits 16|24|32f] [--float] [--dither tpdf|shaped|none] [--rate R] [--codec-check]\n"
           "         [--compare-file FILE] [--reference FILE] [--plot FILE.png | --plot-dir DIR]\n"
           "Masters IN (mono or stereo, any file libsndfile reads: WAV, RF64, W64, AIFF, FLAC, Ogg, Opus,\n"
           "MP3) into OUT: .wav, .aiff or .flac at --bits (default 24; --float is --bits 32f), dithered\n"
           "at the final word length (--dither, default tpdf; shaped is for 16-bit at 44.1/48 kHz), or\n"
           ".mp3, .ogg or .opus as a lossy preview. --rate R converts the input with libsoxr before\n"
           "mastering, so nothing follows the limiter but dither. --codec-check encodes the master as\n"
           "streaming services do (MP3 320 kb/s, Opus 160 kb/s) and reports loudness and true peak.\n"
           "with the Kelvane processor. Parameters by id in their own units, for example\n"
           "--set drive=4.5 --set mode=Streaming --set kel=on --set limiter=off.\n"
           "With kel=on, KEL AI listens to the whole file first and the master has its result from\n"
           "the first sample; --single-pass masters while it listens, as live playback would.\n"
           "--target-lufs L (-30 to -5) renders again, up to four passes, with a gain before the\n"
           "limiter until the output's integrated loudness is within 0.1 LU of L, or as close as\n"
           "6 dB of limiting on the loudest section allows. --album masters every IN into OUTDIR\n"
           "with one correction for all, so their joint loudness is L and their differences stay.\n"
           "--plot FILE.png draws the master: loudness over time, gain reduction, spectra and the\n"
           "figures (--plot-dir DIR in album mode: a page per song and one for the album).\n"
           "--compare-file FILE (any output type) also writes the original, aligned with the master and\n"
           "matched to its loudness as the COMPARE key plays it, to A/B the two at equal loudness.\n"
           "--reference FILE (10 s or more, any format it reads) masters toward that song: with kel=on,\n"
           "KEL AI aims at its loudness (and under its true peak) and matches its balance and width.\n";
}

std::optional<RenderOptions> RenderOptions::parse (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    juce::StringArray positional;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    ArgumentReader reader (args, error);
    while (reader.next())
    {
        const auto& arg = reader.current();

        if (arg == "--help" || arg == "-h")
        {
            options.help = true;
        }
        else if (arg == "--demo")
        {
            options.demo = true;
        }
        else if (arg == "--float")
        {
            options.format.bits = DeliveryFormat::Bits::float32;
        }
        else if (arg == "--bits")
        {
            const auto value = reader.valueOf ("--bits");
            if (! value)
                return std::nullopt;
            if (*value == "16") options.format.bits = DeliveryFormat::Bits::sixteen;
            else if (*value == "24") options.format.bits = DeliveryFormat::Bits::twentyFour;
            else if (*value == "32f") options.format.bits = DeliveryFormat::Bits::float32;
            else
            {
                error = "--bits takes 16, 24 or 32f, not '" + *value + "'";
                return std::nullopt;
            }
        }
        else if (arg == "--dither")
        {
            const auto value = reader.valueOf ("--dither");
            if (! value)
                return std::nullopt;
            if (*value == "tpdf") options.format.dither = Dither::Kind::tpdf;
            else if (*value == "shaped") options.format.dither = Dither::Kind::shaped;
            else if (*value == "none") options.format.dither = Dither::Kind::none;
            else
            {
                error = "--dither takes tpdf, shaped or none, not '" + *value + "'";
                return std::nullopt;
            }
        }
        else if (arg == "--rate")
        {
            const auto value = reader.valueOf ("--rate");
            if (! value)
                return std::nullopt;
            options.rate = value->getIntValue();
            if (! value->containsOnly ("0123456789") || options.rate < 8000.0 || options.rate > 384000.0)
            {
                error = "--rate takes a sample rate in Hz from 8000 to 384000, not '" + *value + "'";
                return std::nullopt;
            }
        }
        else if (arg == "--codec-check")
        {
            options.codecCheck = true;
        }
        else if (arg == "--single-pass")
        {
            options.singlePass = true;
        }
        else if (arg == "--album")
        {
            options.album = true;
        }
        else if (arg == "--target-lufs")
        {
            const auto value = reader.valueOf ("--target-lufs");
            if (! value)
                return std::nullopt;
            // A plain decimal number, whole: "-10-5" is not -10.
            const auto text = value->trim();
            const auto digits = text.trimCharactersAtStart ("+-");
            const double lufs = text.getDoubleValue();
            const bool plain = digits.isNotEmpty() && digits.containsOnly (".0123456789") && text.length() - digits.length() <= 1
                               && digits.indexOfChar ('.') == digits.lastIndexOfChar ('.') && digits != ".";
            if (! plain || lufs < -30.0 || lufs > -5.0)
            {
                error = "--target-lufs takes a loudness from -30 to -5 LUFS, not '" + *value + "'";
                return std::nullopt;
            }
            options.targetLufs = lufs;
        }
        else if (arg == "--set")
        {
            if (! reader.takeSetting ("--set", options.settings))
                return std::nullopt;
        }
        else if (arg == "--block")
        {
            const auto value = reader.valueOf ("--block");
            if (! value)
                return std::nullopt;
            options.blockSize = value->getIntValue();
            if (! value->containsOnly ("0123456789") || options.blockSize < 1 || options.blockSize > 65536)
            {
                error = "--block takes a whole number from 1 to 65536, not '" + *value + "'";
                return std::nullopt;
            }
        }
        else if (arg == "--reference")
        {
            const auto value = reader.valueOf ("--reference");
            if (! value)
                return std::nullopt;
            if (value->isEmpty())
            {
                error = "--reference takes a song to master toward";
                return std::nullopt;
            }
            options.reference = cwd.getChildFile (*value);
        }
        else if (arg == "--compare-file")
        {
            const auto value = reader.valueOf ("--compare-file");
            if (! value)
                return std::nullopt;
            if (value->isEmpty())
            {
                error = "--compare-file takes an output file";
                return std::nullopt;
            }
            options.compareFile = cwd.getChildFile (*value);
        }
        else if (arg == "--plot" || arg == "--plot-dir")
        {
            const auto value = reader.valueOf (arg == "--plot" ? "--plot" : "--plot-dir");
            if (! value)
                return std::nullopt;
            if (value->isEmpty() || (arg == "--plot" && ! value->endsWithIgnoreCase (".png")))
            {
                error = arg == "--plot" ? "--plot takes a .png file" : "--plot-dir takes a folder";
                return std::nullopt;
            }
            (arg == "--plot" ? options.plot : options.plotFolder) = cwd.getChildFile (*value);
        }
        else if (arg == "--report")
        {
            const auto value = reader.valueOf ("--report");
            if (! value)
                return std::nullopt;
            if (*value != "json")
            {
                error = "--report takes 'json', not '" + *value + "'";
                return std::nullopt;
            }
            options.jsonReport = true;
        }
        else if (arg.startsWith ("--"))
        {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        else
        {
            positional.add (arg);
        }
    }

    if (options.help)
        return options;

    if ((options.plot != juce::File() && options.album) || (options.plotFolder != juce::File() && ! options.album))
    {
        error = options.album ? "in album mode, --plot-dir DIR takes the pictures" : "--plot-dir is for album mode; use --plot FILE.png";
        return std::nullopt;
    }

    if (options.album)
    {
        if (options.compareFile != juce::File())
        {
            error = "--compare-file is for one file, not an album";
            return std::nullopt;
        }
        if (options.demo || positional.size() < 2)
        {
            error = "--album takes an output folder and one or more input files";
            return std::nullopt;
        }
        options.albumFolder = cwd.getChildFile (positional[0]);
        for (int i = 1; i < positional.size(); ++i)
            options.albumInputs.add (cwd.getChildFile (positional[i]));
        return options;
    }

    const int expected = options.demo ? 1 : 2;
    if (positional.size() != expected)
    {
        error = options.demo ? "--demo takes one output file" : "expected an input and an output file";
        return std::nullopt;
    }

    if (! options.demo)
        options.input = cwd.getChildFile (positional[0]);
    options.output = cwd.getChildFile (positional[expected - 1]);
    return options;
}
