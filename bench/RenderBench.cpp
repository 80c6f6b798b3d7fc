// A whole offline render of a stereo 48 kHz file with KEL AI on, file reading and writing
// included, as a real-time factor.
#include "render/DemoProgramme.h"
#include "render/FileMaster.h"
#include "render/InputAudio.h"
#include "render/MasterPlot.h"
#include "render/OfflineRender.h"
#include "render/ParameterSettings.h"
#include "render/SampleCheck.h"

#include <benchmark/benchmark.h>

namespace
{
    juce::File demoFile()
    {
        static const juce::File file = [] {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelvane-bench-input.wav");
            const auto song = makeDemoProgramme (48000.0);
            f.deleteFile();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (f), 48000.0, 2, 24, {}, 0));
            w->writeFromAudioSampleBuffer (song, 0, song.getNumSamples());
            return f;
        }();
        return file;
    }

    void BM_RenderFileKelOn (benchmark::State& state)
    {
        const auto input = demoFile();
        const auto output = input.getSiblingFile ("kelvane-bench-output.wav");
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        double seconds = 0.0;

        for (auto _ : state)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));
            ReaderSource source (*reader);
            KelvaneProcessor processor;
            applyParameterSetting (processor, "kel", "on");
            applyParameterSetting (processor, "mode", "Streaming");
            output.deleteFile();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (output), 48000.0, 2, 24, {}, 0));
            JuceWriterSink sink (*writer);
            renderOffline (source, processor, sink, 512, {});
            seconds = (double) source.length() / source.sampleRate();
        }
        state.counters["x_realtime"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
    }
}

BENCHMARK (BM_RenderFileKelOn)->Unit (benchmark::kMillisecond);

namespace
{
    // kelvane-render's whole job on the 45 s demo song with KEL AI off, as a real-time factor:
    // reading and checking the file, rate conversion when asked, mastering, dither, writing,
    // measuring and the report.
    void BM_DeliverFileKelOff (benchmark::State& state, DeliveryFormat::Bits bits, double rate, bool plot)
    {
        const auto input = demoFile();
        const auto output = input.getSiblingFile ("kelvane-bench-delivered.wav");
        double seconds = 0.0;
        for (auto _ : state)
        {
            FileMaster::Setup setup;
            setup.input = input;
            setup.output = output;
            setup.settings = { { "kel", "off" }, { "mode", "Streaming" } };
            setup.format.bits = bits;
            setup.rate = rate;
            setup.trace = plot;
            FileMaster master (setup);
            master.listenFirst (nullptr);
            if (! master.renderPass (0.0f, nullptr) || ! master.keep (0))
                state.SkipWithError ("the render failed");
            const auto report = master.report (0);
            benchmark::DoNotOptimize (report.asText());
            if (plot)
                MasterPlot::write (MasterPlot::draw (report, *master.trace (0), "bench"), output.withFileExtension ("png"));
            seconds = 45.0;
        }
        state.counters["x_realtime"] = benchmark::Counter (seconds, benchmark::Counter::kIsIterationInvariantRate);
    }
}

BENCHMARK_CAPTURE (BM_DeliverFileKelOff, 24bit, DeliveryFormat::Bits::twentyFour, 0.0, false)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (BM_DeliverFileKelOff, 16bit, DeliveryFormat::Bits::sixteen, 0.0, false)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (BM_DeliverFileKelOff, 16bit_44k1, DeliveryFormat::Bits::sixteen, 44100.0, false)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (BM_DeliverFileKelOff, 24bit_plot, DeliveryFormat::Bits::twentyFour, 0.0, true)->Unit (benchmark::kMillisecond)->UseRealTime();

namespace
{
    // The part of a render before any mastering: the 45 s demo song (24-bit WAV) read into
    // memory and checked for samples that are not numbers.
    void BM_ReadAndCheckInput (benchmark::State& state)
    {
        const auto input = demoFile();
        for (auto _ : state)
        {
            auto read = InputAudio::load (input);
            benchmark::DoNotOptimize (findNonFiniteSamples (read.audio));
        }
        state.counters["x_realtime"] = benchmark::Counter (45.0, benchmark::Counter::kIsIterationInvariantRate);
    }
}

BENCHMARK (BM_ReadAndCheckInput)->Unit (benchmark::kMillisecond)->UseRealTime();
