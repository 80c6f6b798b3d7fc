#include "AlbumRender.h"
#include "CodecCheck.h"
#include "FileMaster.h"
#include "MasterPlot.h"
#include "LoudnessSearch.h"

#include <atomic>
#include <iostream>
#include <thread>

namespace
{
    // Runs job(i) for i in [0, count) on up to one thread per core.
    void forEachInParallel (int count, const std::function<void (int)>& job)
    {
        const int threads = juce::jlimit (1, juce::jmax (1, count), (int) std::thread::hardware_concurrency());
        std::atomic<int> nextIndex { 0 };
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&] {
                for (int i = nextIndex++; i < count; i = nextIndex++)
                    job (i);
            });
        for (auto& w : workers)
            w.join();
    }

    juce::File outputFor (const RenderOptions& options, const juce::File& input)
    {
        const bool flac = input.hasFileExtension ("flac") && options.format.bits != DeliveryFormat::Bits::float32;
        return options.albumFolder.getChildFile (input.getFileNameWithoutExtension() + (flac ? ".flac" : ".wav"));
    }

    struct Skipped { juce::File input; juce::String reason; };
}

int renderAlbum (const RenderOptions& options)
{
    if (! options.albumFolder.isDirectory() && ! options.albumFolder.createDirectory())
    {
        std::cerr << "kelvane-render: cannot make the output folder " << options.albumFolder.getFullPathName() << '\n';
        return 2;
    }

    // Inputs whose outputs would collide, or overwrite an input, are skipped up front.
    std::vector<Skipped> skipped;
    juce::Array<juce::File> inputs, outputs;
    for (const auto& input : options.albumInputs)
    {
        const auto output = outputFor (options, input);
        if (outputs.contains (output) || options.albumInputs.contains (output))
            skipped.push_back ({ input, "its output " + output.getFileName() + " would overwrite another file of the album" });
        else
        {
            inputs.add (input);
            outputs.add (output);
        }
    }

    std::vector<std::unique_ptr<FileMaster>> masters ((size_t) inputs.size());
    FileMaster::Setup base;
    base.settings = options.settings;
    base.blockSize = options.blockSize;
    base.format = options.format;
    base.rate = options.rate;
    base.reference = options.reference;   // one reference for every song
    base.trace = options.plotFolder != juce::File();
    std::vector<MasterPlot::AlbumSong> plotted;
    juce::StringArray plotProblems;
    if (base.trace && ! options.plotFolder.isDirectory() && ! options.plotFolder.createDirectory())
        plotProblems.add ("cannot make the plot folder " + options.plotFolder.getFullPathName());
    base.singlePass = options.singlePass;
    std::cerr << "listening to and checking " << inputs.size() << " file(s)\n";
    forEachInParallel (inputs.size(), [&] (int i) {
        auto setup = base;
        setup.input = inputs[i];
        setup.output = outputs[i];
        masters[(size_t) i] = std::make_unique<FileMaster> (setup);
        if (masters[(size_t) i]->problem().isEmpty())
            masters[(size_t) i]->listenFirst (nullptr);
    });

    std::vector<FileMaster*> good;
    for (size_t i = 0; i < masters.size(); ++i)
    {
        if (masters[i]->problem().isNotEmpty())
        {
            skipped.push_back ({ inputs[(int) i], masters[i]->problem() });
            std::cerr << "kelvane-render: skipped " << inputs[(int) i].getFileName() << ": " << masters[i]->problem() << '\n';
        }
        else
        {
            if (masters[i]->warning().isNotEmpty())
                std::cerr << "kelvane-render: warning: " << masters[i]->warning() << '\n';
            good.push_back (masters[i].get());
        }
    }

    if (options.targetLufs && ! good.empty() && ! good.front()->limiterOn())
    {
        std::cerr << "kelvane-render: --target-lufs needs the limiter: with limiter=off nothing would hold the ceiling\n";
        return 2;
    }

    // Passes over every good file with one correction; the search follows their joint loudness
    // and the hardest-limited song.
    std::optional<LoudnessSearch> search;
    if (options.targetLufs)
        search.emplace (*options.targetLufs);
    std::vector<juce::String> writeFailures (good.size());
    double correction = 0.0;
    for (int pass = 1; ! good.empty(); ++pass)
    {
        std::cerr << "pass " << pass << ": mastering " << good.size() << " file(s), correction "
                  << juce::String (correction, 2) << " dB\n";
        forEachInParallel ((int) good.size(), [&] (int i) {
            if (writeFailures[(size_t) i].isEmpty() && ! good[(size_t) i]->renderPass ((float) correction, nullptr))
                writeFailures[(size_t) i] = good[(size_t) i]->writeProblem();
        });
        if (! search || std::any_of (writeFailures.begin(), writeFailures.end(), [] (const auto& f) { return f.isNotEmpty(); }))
            break;

        std::vector<const LoudnessMeter*> meters;
        double limiting = 0.0;
        for (auto* m : good)
        {
            const auto& result = m->pass (m->passCount() - 1);
            meters.push_back (result.outputMeter.get());
            limiting = std::max (limiting, result.loudestSectionLimitingDb);
        }
        search->add ({ correction, LoudnessMeter::jointIntegratedLufs (meters), limiting });
        const auto next = search->nextCorrection();
        if (! next)
            break;
        correction = *next;
    }

    // Every file keeps the same pass (the first, when a write failed before any was measured).
    const int kept = search && ! search->all().empty() ? search->best() : 0;
    bool writeFailed = false;
    juce::Array<juce::var> files, failures;
    juce::StringArray lines;
    for (size_t i = 0; i < good.size(); ++i)
    {
        auto* m = good[i];
        if (writeFailures[i].isEmpty() && m->passCount() > kept && m->keep (kept))
        {
            auto report = m->report (kept);
            juce::String codecProblem;
            if (options.codecCheck)
                report.codecs = checkCodecs (m->keptAudio (codecProblem), report.sampleRate, codecProblem);
            files.add (report.asJson());
            lines.add (m->name() + " -> " + m->output().getFullPathName() + ": "
                       + juce::String (report.render.output.integratedLufs, 2) + " LUFS, true peak "
                       + juce::String (report.render.output.truePeakDbtp, 2) + " dBTP, limiting on the loudest section "
                       + juce::String (report.render.loudestSectionLimitingDb, 1) + " dB; " + report.delivery);
            for (const auto& codecLine : report.codecLines())
                lines.add ("  " + codecLine);
            if (base.trace && plotProblems.isEmpty())
            {
                const auto page = options.plotFolder.getChildFile (m->output().getFileNameWithoutExtension() + ".png");
                if (const auto problem = MasterPlot::write (MasterPlot::draw (report, *m->trace (kept), m->name() + " -> "
                                                                              + m->output().getFileName()), page);
                    problem.isNotEmpty())
                    plotProblems.add (problem);
                plotted.push_back ({ m->output().getFileNameWithoutExtension(), report.render.output.integratedLufs,
                                     report.render.output.loudnessRangeLu, report.render.output.truePeakDbtp });
            }
            if (codecProblem.isNotEmpty())
                lines.add ("  --codec-check: " + codecProblem);
        }
        else
        {
            writeFailed = true;
            const auto reason = writeFailures[i].isNotEmpty() ? writeFailures[i] : m->writeProblem();
            std::cerr << "kelvane-render: " << m->name() << ": " << reason << '\n';
            auto* f = new juce::DynamicObject();
            f->setProperty ("input", m->name());
            f->setProperty ("reason", reason);
            failures.add (juce::var (f));
            lines.add ("Failed " + m->name() + ": " + reason);
        }
    }

    if (search && ! search->all().empty() && ! search->reached())
        std::cerr << "kelvane-render: " << RenderReport::heldByLimitingWarning (*search) << '\n';

    if (base.trace && plotProblems.isEmpty() && ! plotted.empty())
        if (const auto problem = MasterPlot::write (MasterPlot::drawAlbum (plotted, options.targetLufs ? *options.targetLufs : NAN,
                                                                           "Album: " + juce::String ((int) plotted.size()) + " songs"),
                                                    options.plotFolder.getChildFile ("album.png"));
            problem.isNotEmpty())
            plotProblems.add (problem);
    for (const auto& problem : plotProblems)
        std::cerr << "kelvane-render: " << problem << " (the audio was written)\n";

    if (options.jsonReport)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("files", files);
        juce::Array<juce::var> skippedJson;
        for (const auto& s : skipped)
        {
            auto* k = new juce::DynamicObject();
            k->setProperty ("input", s.input.getFullPathName());
            k->setProperty ("reason", s.reason);
            skippedJson.add (juce::var (k));
        }
        o->setProperty ("skipped", skippedJson);
        o->setProperty ("failed", failures);
        if (search && ! search->all().empty())
            o->setProperty ("album", RenderReport::targetJson (*search));
        std::cout << juce::JSON::toString (juce::var (o), true) << std::endl;
    }
    else
    {
        if (search && ! search->all().empty())
            lines.addArray (RenderReport::targetLines (*search, "album"));
        for (const auto& s : skipped)
            lines.add ("Skipped " + s.input.getFileName() + ": " + s.reason);
        std::cout << lines.joinIntoString ("\n") << std::endl;
    }

    if (writeFailed || ! plotProblems.isEmpty())
        return 1;
    return skipped.empty() ? 0 : 2;
}
