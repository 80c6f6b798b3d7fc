#include "FileMaster.h"
#include "DemoProgramme.h"
#include "ParameterSettings.h"
#include "Resampler.h"
#include "SampleCheck.h"
#include "mastering/ReferenceAnalysis.h"
#include "mastering/TargetMode.h"
#include "plugin/ParameterIds.h"

FileMaster::FileMaster (const Setup& s) : setup (s)
{
    if (setup.demo)
    {
        audio = makeDemoProgramme (48000.0);
        inputRate = 48000.0;
    }
    else
    {
        input = InputAudio::load (setup.input);
        if (! input.ok())
        {
            inputProblem = input.error;
            return;
        }
        audio = std::move (input.audio);
        inputRate = input.sampleRate;
        const auto damaged = findNonFiniteSamples (audio);
        if (damaged.count > 0)
        {
            inputProblem = damaged.describe (setup.input.getFileName(), inputRate, audio.getNumChannels());
            return;
        }
        if (damaged.hugeCount > 0)
            inputWarning = damaged.describeHuge (setup.input.getFileName(), inputRate, audio.getNumChannels());
    }

    // Converted before the chain, so the chain and its limiter run at the delivery rate and
    // nothing follows the limiter but dither.
    double rate = inputRate;
    if (setup.rate > 0.0 && std::abs (setup.rate - inputRate) > 0.5)
    {
        juce::String error;
        auto converted = resample (audio, inputRate, setup.rate, error);
        if (error.isNotEmpty())
        {
            inputProblem = error;
            return;
        }
        audio = std::move (converted);
        rate = setup.rate;
    }
    source = std::make_unique<BufferSource> (audio, rate);
    if (setup.reference != juce::File())
    {
        loadReference (audio.getNumChannels());
        if (inputProblem.isNotEmpty())
            return;
    }

    for (const auto& file : { setup.output, setup.compareFile })
        if (file != juce::File() && setup.format.formatFor (file, rate, inputProblem) == 0)
            return;

    configured = makeProcessor();   // the settings are checked once, here
}

void FileMaster::loadReference (int songChannels)
{
    const auto name = setup.reference.getFileName();
    auto reference = InputAudio::load (setup.reference);
    if (! reference.ok())
    {
        inputProblem = "the reference " + name + " cannot be used: " + reference.error;
        return;
    }
    if (const auto problem = ReferenceAnalysis::pairingProblem (reference.audio.getNumChannels(), songChannels); ! problem.empty())
    {
        inputProblem = "the reference " + name + " cannot be used: " + juce::String (problem);
        return;
    }
    const auto outcome = ReferenceAnalysis::analyse (reference.audio.getArrayOfReadPointers(), reference.audio.getNumChannels(),
                                                     reference.audio.getNumSamples(), reference.sampleRate, name.toStdString());
    if (! outcome.fingerprint)
    {
        inputProblem = "the reference " + name + " cannot be used: " + juce::String (outcome.problem);
        return;
    }
    referenceFingerprint = outcome.fingerprint;
}

std::shared_ptr<KelvaneProcessor> FileMaster::makeProcessor()
{
    auto processor = std::make_shared<KelvaneProcessor>();
    if (referenceFingerprint)
        processor->setReference (referenceFingerprint);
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
    if (setup.trace)
        listeningTrace = std::make_unique<RenderTrace> (source->sampleRate());
    listenThrough (*source, *processor, setup.blockSize, [&] (double f) { if (progress) progress ("listening", f); },
                   listeningTrace.get());
    heardFirst = AnalysisFigures::of (processor->telemetry);
    listened = processor;
}

std::optional<double> FileMaster::kelAiGoal() const
{
    // As the render settled it (its first pass prepared the listened processor).
    if (listened == nullptr)
        return std::nullopt;
    const auto settled = AnalysisFigures::of (listened->telemetry);
    if (! settled.remastered() || settled.heldBy != 0)
        return std::nullopt;
    if (referenceFingerprint)
        return referenceFingerprint->integratedLufs;
    const auto mode = targetModeIndexFor (configured->parameters.getRawParameterValue (ParamId::mode)->load());
    return targetModeTable[(size_t) mode].loudnessTargetLufs;
}

std::unique_ptr<AudioFileWriter> FileMaster::writerFor (const juce::File& target, juce::TemporaryFile& temporary)
{
    auto writer = AudioFileWriter::open (temporary.getFile(), target, source->sampleRate(), source->channels(), setup.format,
                                         input.tags, outputProblem);
    if (writer != nullptr)
        appliedDither = writer->appliedDither();
    return writer;
}

bool FileMaster::renderPass (float correctionDb, const Progress& progress)
{
    Pass pass;
    pass.file = std::make_unique<juce::TemporaryFile> (setup.output, juce::TemporaryFile::useHiddenFile);
    auto writer = writerFor (setup.output, *pass.file);
    if (writer == nullptr)
        return false;

    std::unique_ptr<AudioFileWriter> comparisonWriter;
    if (setup.compareFile != juce::File())
    {
        pass.comparisonFile = std::make_unique<juce::TemporaryFile> (setup.compareFile, juce::TemporaryFile::useHiddenFile);
        comparisonWriter = writerFor (setup.compareFile, *pass.comparisonFile);
        if (comparisonWriter == nullptr)
            return false;
    }

    if (setup.trace)
    {
        pass.trace = std::make_shared<RenderTrace> (source->sampleRate());
        if (listeningTrace != nullptr)
            pass.trace->continueListeningFrom (*listeningTrace);
    }
    pass.processor = listened != nullptr ? listened : makeProcessor();
    pass.processor->setOfflineRenderControls ({ correctionDb, listened != nullptr });
    pass.result = renderOffline (*source, *pass.processor, *writer, setup.blockSize,
                                 [&] (double f) { if (progress) progress ("mastering", f); }, comparisonWriter.get(),
                                 pass.trace.get());

    // Each file finished (its header written) before it is judged.
    const bool written = ! pass.result.writeFailed && writer->finish() && pass.file->getFile().getSize() > 0;
    if (! written)
    {
        outputProblem = "writing " + setup.output.getFullPathName() + " failed";
        return false;
    }
    if (comparisonWriter != nullptr && ! (comparisonWriter->finish() && pass.comparisonFile->getFile().getSize() > 0))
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
    auto r = RenderReport::gather (setup.demo ? juce::File() : setup.input, setup.output, *source,
                                   passes[(size_t) passIndex].result, *passes[(size_t) passIndex].processor, heardFirst);
    r.inputRate = inputRate;
    r.delivery = setup.format.describe (setup.output, appliedDither);
    if (referenceFingerprint)
    {
        // The master as delivered, measured as the reference was.
        juce::String unreadable;
        const auto& processor = *passes[(size_t) passIndex].processor;
        r.referenceMatch = ReferenceReport::measure (*referenceFingerprint, processor.getMatchDesign(),
                                                     processor.parameters.getRawParameterValue (ParamId::match)->load(),
                                                     audio, keptAudio (unreadable), r.sampleRate);
    }
    return r;
}

juce::AudioBuffer<float> FileMaster::keptAudio (juce::String& problem) const
{
    auto written = InputAudio::load (setup.output);
    if (! written.ok())
    {
        problem = written.error;
        return {};
    }
    return std::move (written.audio);
}
