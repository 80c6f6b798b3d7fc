#include "FileMaster.h"
#include "DemoProgramme.h"
#include "ParameterSettings.h"
#include "SampleCheck.h"
#include "plugin/ParameterIds.h"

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
        const auto damaged = findNonFiniteSamples (*source);
        if (damaged.count > 0)
        {
            inputProblem = damaged.describe (setup.input.getFileName(), source->sampleRate(), source->channels());
            return;
        }
        if (damaged.hugeCount > 0)
            inputWarning = damaged.describeHuge (setup.input.getFileName(), source->sampleRate(), source->channels());
    }

    configured = makeProcessor();   // the settings are checked once, here
}

std::shared_ptr<KelvaneProcessor> FileMaster::makeProcessor()
{
    auto processor = std::make_shared<KelvaneProcessor>();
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
            return nullptr;
        }
    }
    return processor;
}

FileMaster::~FileMaster() = default;

bool FileMaster::switchedOn (const char* id) const
{
    return configured != nullptr && configured->parameters.getRawParameterValue (id)->load() > 0.5f;
}

bool FileMaster::limiterOn() const
{
    return switchedOn (ParamId::limiter);
}

void FileMaster::listenFirst (const Progress& progress)
{
    // Only when the automatic values will be used: KEL AI on, Auto Listen on.
    if (setup.singlePass || ! switchedOn (ParamId::kel) || ! switchedOn (ParamId::kelauto))
        return;
    auto processor = makeProcessor();
    listenThrough (*source, *processor, setup.blockSize, [&] (double f) { if (progress) progress ("listening", f); });
    heardFirst = AnalysisFigures::of (processor->telemetry);
    listened = processor;
}

std::unique_ptr<juce::AudioFormatWriter> FileMaster::writerFor (const juce::File& target, juce::TemporaryFile& temporary,
                                                                juce::FileOutputStream*& stream)
{
    auto* format = formats.findFormatForFileExtension (target.getFileExtension());
    auto out = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (format == nullptr || ! out->openedOk())
    {
        outputProblem = "cannot write beside " + target.getFullPathName();
        return nullptr;
    }

    const int bits = setup.floatOutput ? 32 : 24;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        out.get(), source->sampleRate(), (unsigned) source->channels(), bits, {}, 0));
    if (writer == nullptr)
    {
        outputProblem = "cannot write " + juce::String (bits) + "-bit " + format->getFormatName()
                        + " at " + juce::String (source->sampleRate()) + " Hz";
        return nullptr;
    }
    stream = out.release();   // the writer owns it now
    return writer;
}

bool FileMaster::renderPass (float correctionDb, const Progress& progress)
{
    Pass pass;
    pass.file = std::make_unique<juce::TemporaryFile> (setup.output, juce::TemporaryFile::useHiddenFile);
    juce::FileOutputStream* fileStream = nullptr;
    auto writer = writerFor (setup.output, *pass.file, fileStream);
    if (writer == nullptr)
        return false;

    juce::FileOutputStream* comparisonStream = nullptr;
    std::unique_ptr<juce::AudioFormatWriter> comparisonWriter;
    if (setup.compareFile != juce::File())
    {
        pass.comparisonFile = std::make_unique<juce::TemporaryFile> (setup.compareFile, juce::TemporaryFile::useHiddenFile);
        comparisonWriter = writerFor (setup.compareFile, *pass.comparisonFile, comparisonStream);
        if (comparisonWriter == nullptr)
            return false;
    }

    pass.processor = listened != nullptr ? listened : makeProcessor();
    pass.processor->setOfflineRenderControls ({ correctionDb, listened != nullptr });
    pass.result = renderOffline (*source, *pass.processor, *writer, setup.blockSize,
                                 [&] (double f) { if (progress) progress ("mastering", f); }, comparisonWriter.get());

    // Each file flushed and its header finished before it is judged.
    const auto finish = [] (juce::FileOutputStream* stream, std::unique_ptr<juce::AudioFormatWriter>& w, const juce::TemporaryFile& file)
    {
        stream->flush();
        const bool ok = stream->getStatus().wasOk();
        w.reset();
        return ok && file.getFile().getSize() > 0;
    };
    if (! finish (fileStream, writer, *pass.file))
    {
        outputProblem = "writing " + setup.output.getFullPathName() + " failed";
        return false;
    }
    if (comparisonWriter != nullptr && ! finish (comparisonStream, comparisonWriter, *pass.comparisonFile))
    {
        outputProblem = "writing " + setup.compareFile.getFullPathName() + " failed";
        return false;
    }
    passes.push_back (std::move (pass));
    return true;
}

bool FileMaster::keep (int passIndex)
{
    auto& pass = passes[(size_t) passIndex];
    if (! pass.file->overwriteTargetFileWithTemporary())
    {
        outputProblem = "cannot move the result to " + setup.output.getFullPathName();
        return false;
    }
    if (pass.comparisonFile != nullptr && ! pass.comparisonFile->overwriteTargetFileWithTemporary())
    {
        outputProblem = "cannot move the comparison to " + setup.compareFile.getFullPathName();
        return false;
    }
    return true;
}

RenderReport FileMaster::report (int passIndex)
{
    return RenderReport::gather (setup.demo ? juce::File() : setup.input, setup.output, *source,
                                 passes[(size_t) passIndex].result, *passes[(size_t) passIndex].processor, heardFirst);
}
