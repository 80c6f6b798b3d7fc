// A whole offline render of a stereo 48 kHz file with KEL AI on, file reading and writing
// included, as a real-time factor.
#include "render/DemoProgramme.h"
#include "render/OfflineRender.h"
#include "render/ParameterSettings.h"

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
