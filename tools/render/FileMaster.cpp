#include "FileMaster.h"
#include "DemoProgramme.h"
#include "ParameterSettings.h"
#include "SampleCheck.h"
#include "engine/ParameterIds.h"

FileMaster::FileMaster (const Setup& s) : setup (s)
{
    formats.registerBasicFormats();

    if (setup.demo)
    {
        demo = makeDemoProgramme (48000.0);
        source = std::make_unique<BufferSource> (demo, 48000.0);
    }
    else
    {
        input = InputAudio::open (formats, setup.input);
        if (input.reader == nullptr)
        {
            inputProblem = input.error;
            return;
        }
        source = std::make_unique<ReaderSource> (*input.reader);
        if (const auto damaged = findNonFiniteSamples (*source); damaged.count > 0)
        {
            inputProblem = damaged.describe (setup.input.getFileName(), source->sampleRate(), source->channels());
            return;
        }
    }

    processor = std::make_unique<KelvaneProcessor>();
    if (setup.demo)
    {
        applyParameterSetting (*processor, ParamId::kel, "on");
        applyParameterSetting (*processor, ParamId::mode, "Streaming");
    }
    for (const auto& [id, value] : setup.settings)
    {
        if (const auto error = applyParameterSetting (*processor, id, value); error.isNotEmpty())
        {
            inputProblem = error;
            return;
        }
    }
}

FileMaster::~FileMaster() = default;

void FileMaster::listenFirst (const Progress& progress)
{
    const bool kel = processor->parameters.getRawParameterValue (ParamId::kel)->load() > 0.5f;
    if (! kel || setup.singlePass)
        return;
    listenThrough (*source, *processor, setup.blockSize, [&] (double f) { if (progress) progress ("listening", f); });
    heardFirst = AnalysisFigures::of (processor->telemetry);
}

bool FileMaster::renderPass (float correctionDb, const Progress& progress)
{
    Pass pass;
    pass.file = std::make_unique<juce::TemporaryFile> (setup.output, juce::TemporaryFile::useHiddenFile);

    auto* format = formats.findFormatForFileExtension (setup.output.getFileExtension());
    auto stream = std::make_unique<juce::FileOutputStream> (pass.file->getFile());
    if (format == nullptr || ! stream->openedOk())
    {
        outputProblem = "cannot write beside " + setup.output.getFullPathName();
        return false;
    }

    const int bits = setup.floatOutput ? 32 : 24;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), source->sampleRate(), (unsigned) source->channels(), bits, {}, 0));
    if (writer == nullptr)
    {
        outputProblem = "cannot write " + juce::String (bits) + "-bit " + format->getFormatName()
                        + " at " + juce::String (source->sampleRate()) + " Hz";
        return false;
    }
    auto* fileStream = stream.release();   // the writer owns it now

    processor->setOfflineLoudnessCorrection (correctionDb);
    pass.result = renderOffline (*source, *processor, *writer, setup.blockSize,
                                 [&] (double f) { if (progress) progress ("mastering", f); });
    fileStream->flush();
    const bool ok = fileStream->getStatus().wasOk();
    writer.reset();   // finishes the file's header
    if (! ok || pass.file->getFile().getSize() == 0)
    {
        outputProblem = "writing " + setup.output.getFullPathName() + " failed";
        return false;
    }
    passes.push_back (std::move (pass));
    return true;
}

bool FileMaster::keep (int passIndex)
{
    if (! passes[(size_t) passIndex].file->overwriteTargetFileWithTemporary())
    {
        outputProblem = "cannot move the result to " + setup.output.getFullPathName();
        return false;
    }
    return true;
}

RenderReport FileMaster::report (int passIndex)
{
    return RenderReport::gather (setup.demo ? juce::File() : setup.input, setup.output, *source,
                                 passes[(size_t) passIndex].result, *processor, heardFirst);
}
