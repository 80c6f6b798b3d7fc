// kelvane-render: masters audio files from the command line with the Kelvane processor and
// reports the loudness before and after.
#include "DemoProgramme.h"
#include "InputAudio.h"
#include "OfflineRender.h"
#include "ParameterSettings.h"
#include "RenderOptions.h"
#include "RenderReport.h"
#include "SampleCheck.h"
#include "engine/ParameterIds.h"

#include <cstdio>
#include <optional>
#include <iostream>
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
    std::function<void (double)> progressPrinter (const juce::String& stage)
    {
        const bool terminal = isatty (fileno (stderr)) != 0;
        auto lastStep = std::make_shared<int> (-1);
        return [terminal, lastStep, stage] (double fraction) {
            const int percent = (int) (fraction * 100.0);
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

    int run (const RenderOptions& options)
    {
        const auto extension = options.output.getFileExtension().toLowerCase();
        if (extension != ".wav" && extension != ".flac")
            return fail (badInput, "the output must end in .wav or .flac: " + options.output.getFullPathName());
        if (options.floatOutput && extension == ".flac")
            return fail (badInput, "FLAC stores whole numbers; --float needs a .wav output");
        if (! options.output.getParentDirectory().isDirectory())
            return fail (badInput, "the output folder does not exist: " + options.output.getParentDirectory().getFullPathName());
        if (! options.demo && sameFile (options.input, options.output))
            return fail (badInput, "the output must not be the input file");

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        InputAudio input;
        std::unique_ptr<RenderSource> source;
        juce::AudioBuffer<float> demo;
        if (options.demo)
        {
            demo = makeDemoProgramme (48000.0);
            source = std::make_unique<BufferSource> (demo, 48000.0);
        }
        else
        {
            input = InputAudio::open (formats, options.input);
            if (input.reader == nullptr)
                return fail (badInput, input.error);
            source = std::make_unique<ReaderSource> (*input.reader);
            if (const auto damaged = findNonFiniteSamples (*source); damaged.count > 0)
                return fail (badInput, damaged.describe (options.input.getFileName(), source->sampleRate(), source->channels()));
        }

        KelvaneProcessor processor;
        if (options.demo)
        {
            applyParameterSetting (processor, ParamId::kel, "on");
            applyParameterSetting (processor, ParamId::mode, "Streaming");
        }
        for (const auto& [id, value] : options.settings)
            if (const auto error = applyParameterSetting (processor, id, value); error.isNotEmpty())
                return fail (badInput, error);

        // With KEL AI on, listen to the whole song first, as an engineer lets the analysis hear
        // it before the bounce: the render then has its result from the first sample.
        const bool kel = processor.parameters.getRawParameterValue (ParamId::kel)->load() > 0.5f;
        std::optional<AnalysisFigures> heardFirst;
        if (kel && ! options.singlePass)
        {
            listenThrough (*source, processor, options.blockSize, progressPrinter ("listening"));
            heardFirst = AnalysisFigures::of (processor.telemetry);
        }

        // Written beside the target and moved into place only when complete.
        juce::TemporaryFile temporary (options.output, juce::TemporaryFile::useHiddenFile);
        RenderResult result;
        {
            auto* format = formats.findFormatForFileExtension (extension);
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
            if (format == nullptr || ! stream->openedOk())
                return fail (failed, "cannot write beside " + options.output.getFullPathName());

            const int bits = options.floatOutput ? 32 : 24;
            std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
                stream.get(), source->sampleRate(), (unsigned) source->channels(), bits, {}, 0));
            if (writer == nullptr)
                return fail (failed, "cannot write " + juce::String (bits) + "-bit " + format->getFormatName()
                                         + " at " + juce::String (source->sampleRate()) + " Hz");
            auto* fileStream = stream.release();   // the writer owns it now

            result = renderOffline (*source, processor, *writer, options.blockSize, progressPrinter ("mastering"));
            fileStream->flush();
            const bool ok = fileStream->getStatus().wasOk();
            writer.reset();   // finishes the file's header
            if (! ok || temporary.getFile().getSize() == 0)
                return fail (failed, "writing " + options.output.getFullPathName() + " failed");
        }

        if (! temporary.overwriteTargetFileWithTemporary())
            return fail (failed, "cannot move the result to " + options.output.getFullPathName());

        const auto report = RenderReport::gather (options.demo ? juce::File() : options.input, options.output,
                                                  *source, result, processor, heardFirst);
        if (options.jsonReport)
            std::cout << juce::JSON::toString (report.asJson(), true) << std::endl;
        else
            std::cout << report.asText() << std::endl;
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
    return run (*options);
}
