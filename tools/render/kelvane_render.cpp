// kelvane-render: masters audio files from the command line with the Kelvane processor and
// reports the loudness before and after.
#include "AlbumRender.h"
#include "CodecCheck.h"
#include "MasterPlot.h"
#include "FileMaster.h"
#include "RenderOptions.h"
#include "RenderReport.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace
{
    constexpr int badInput = 2, failed = 1;

    int fail (int code, const juce::String& message)
    {
        std::cerr << "kelvane-render: " << message << '\n';
        return code;
    }

    // "listening" or "mastering", with a bar on a terminal and a line every 10 % elsewhere.
    FileMaster::Progress stagedProgressPrinter()
    {
        const bool terminal = isatty (fileno (stderr)) != 0;
        auto lastStep = std::make_shared<int> (-1);
        auto lastStage = std::make_shared<juce::String>();
        return [terminal, lastStep, lastStage] (const juce::String& stage, double fraction) {
            const int percent = (int) (fraction * 100.0);
            if (stage != *lastStage)
            {
                *lastStage = stage;
                *lastStep = -1;
            }
            if (terminal)
            {
                if (percent == *lastStep)
                    return;
                const int filled = percent * 30 / 100;
                std::cerr << "\r" << stage << " [" << std::string ((size_t) filled, '#') << std::string ((size_t) (30 - filled), '.')
                          << "] " << percent << "%" << (percent >= 100 ? "\n" : "") << std::flush;
            }
            else if (percent / 10 != *lastStep / 10 || *lastStep < 0)
            {
                std::cerr << stage << " " << (percent / 10) * 10 << "%\n";
            }
            *lastStep = percent;
        };
    }

    bool sameFile (const juce::File& a, const juce::File& b)
    {
        return a == b || (a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget());
    }

    const char* const limiterNeeded = "--target-lufs needs the limiter: with limiter=off nothing would hold the ceiling";

    FileMaster::Setup setupFor (const RenderOptions& options, const juce::File& input, const juce::File& output)
    {
        FileMaster::Setup setup;
        setup.input = input;
        setup.output = output;
        setup.demo = options.demo;
        setup.settings = options.settings;
        setup.blockSize = options.blockSize;
        setup.format = options.format;
        setup.rate = options.rate;
        setup.singlePass = options.singlePass;
        setup.compareFile = options.compareFile;
        setup.reference = options.reference;
        setup.trace = options.plot != juce::File() || options.plotFolder != juce::File();
        return setup;
    }

    // The container and word length (the rate is checked once the input is known).
    juce::String checkOutput (const RenderOptions& options, const juce::File& output)
    {
        juce::String reason;
        if (options.format.formatFor (output, 48000.0, reason) == 0)
            return reason;
        if (! output.getParentDirectory().isDirectory())
            return "the output folder does not exist: " + output.getParentDirectory().getFullPathName();
        return {};
    }

    int run (const RenderOptions& options)
    {
        if (const auto problem = checkOutput (options, options.output); problem.isNotEmpty())
            return fail (badInput, problem);
        if (! options.demo && sameFile (options.input, options.output))
            return fail (badInput, "the output must not be the input file");
        if (options.compareFile != juce::File())
        {
            if (const auto problem = checkOutput (options, options.compareFile); problem.isNotEmpty())
                return fail (badInput, "--compare-file: " + problem);
            if (sameFile (options.compareFile, options.output) || (! options.demo && sameFile (options.compareFile, options.input)))
                return fail (badInput, "--compare-file must be a file of its own, not the input or the output");
        }

        FileMaster master (setupFor (options, options.input, options.output));
        if (master.problem().isNotEmpty())
            return fail (badInput, master.problem());
        if (options.targetLufs && ! master.limiterOn())
            return fail (badInput, limiterNeeded);
        if (master.warning().isNotEmpty())
            std::cerr << "kelvane-render: warning: " << master.warning() << '\n';

        const auto progress = stagedProgressPrinter();
        master.listenFirst (progress);

        // One pass, or as many as the loudness target needs. Without one, a master KEL AI aimed
        // at its target after listening is measured, and rendered again with its trim corrected
        // when it missed the goal by more than 0.15 LU: the measured master decides.
        std::optional<LoudnessSearch> search;
        if (options.targetLufs)
            search.emplace (*options.targetLufs);
        double correction = 0.0;
        while (true)
        {
            if (! master.renderPass ((float) correction, progress))
                return fail (failed, master.writeProblem());
            if (! options.targetLufs && master.passCount() == 1)
                if (const auto goal = master.kelAiGoal())
                    search.emplace (*goal, 0.15, 1.0e9, 3);
            if (! search)
                break;
            const auto& result = master.pass (master.passCount() - 1);
            search->add ({ correction, result.output.integratedLufs, result.loudestSectionLimitingDb });
            const auto next = search->nextCorrection();
            if (! next)
                break;
            correction = *next;
        }

        const int kept = search ? search->best() : 0;
        if (! master.keep (kept))
            return fail (failed, master.writeProblem());

        auto report = master.report (kept);
        if (options.targetLufs)
            report.loudnessTarget = search;
        else if (search)
            report.kelAiLanding = search;
        if (options.codecCheck)
        {
            juce::String problem;
            report.codecs = checkCodecs (master.keptAudio (problem), report.sampleRate, problem);
            if (problem.isNotEmpty())
                return fail (failed, "--codec-check: " + problem);
        }
        if (search && ! search->reached())
            std::cerr << "kelvane-render: " << RenderReport::heldByLimitingWarning (*search) << '\n';
        report.comparisonFile = options.compareFile;
        if (options.jsonReport)
            std::cout << juce::JSON::toString (report.asJson(), true) << std::endl;
        else
            std::cout << report.asText() << std::endl;

        // The audio is in place whatever happens to its picture.
        if (options.plot != juce::File())
            if (const auto problem = MasterPlot::write (MasterPlot::draw (report, *master.trace (kept), master.name() + " -> "
                                                                          + options.output.getFileName()), options.plot);
                problem.isNotEmpty())
                return fail (failed, problem + " (the audio was written)");
        return 0;
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = RenderOptions::parse (args, error);
    if (! options)
        return fail (badInput, error + "\n" + RenderOptions::usage());
    if (options->help)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }
    return options->album ? renderAlbum (*options) : run (*options);
}
