#pragma once

#include "AudioFileWriter.h"
#include "LoudnessMeter.h"
#include "RenderTrace.h"
#include "plugin/KelvaneProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>

// Where the audio to master comes from: a file reader or a buffer made in memory.
struct RenderSource
{
    virtual ~RenderSource() = default;
    virtual juce::int64 length() const = 0;
    virtual int channels() const = 0;
    virtual double sampleRate() const = 0;
    virtual void read (juce::AudioBuffer<float>& into, juce::int64 start, int numSamples) = 0;
};

struct ReaderSource : RenderSource
{
    explicit ReaderSource (juce::AudioFormatReader& r) : reader (r) {}
    juce::int64 length() const override { return reader.lengthInSamples; }
    int channels() const override { return (int) reader.numChannels; }
    double sampleRate() const override { return reader.sampleRate; }
    void read (juce::AudioBuffer<float>& into, juce::int64 start, int n) override { reader.read (&into, 0, n, start, true, true); }
    juce::AudioFormatReader& reader;
};

// A JUCE writer as a sink (the benchmarks' plain WAV).
struct JuceWriterSink : AudioSink
{
    explicit JuceWriterSink (juce::AudioFormatWriter& w) : writer (w) {}
    bool write (const float* const* channels, int numChannels, int numSamples) override
    {
        return writer.writeFromFloatArrays (channels, numChannels, numSamples);
    }
    juce::AudioFormatWriter& writer;
};

struct BufferSource : RenderSource
{
    BufferSource (const juce::AudioBuffer<float>& b, double rate) : buffer (b), rate (rate) {}
    juce::int64 length() const override { return buffer.getNumSamples(); }
    int channels() const override { return buffer.getNumChannels(); }
    double sampleRate() const override { return rate; }
    void read (juce::AudioBuffer<float>& into, juce::int64 start, int n) override
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            into.copyFrom (c, 0, buffer, c, (int) start, n);
    }
    const juce::AudioBuffer<float>& buffer;
    double rate;
};

// The plug-in's own meters as they read after the render: the master and, beside it, the
// original's integrated loudness. Loudness and true peak are -inf where there is no value.
struct PluginMeterReadings
{
    float integratedLufs, rangeLu, truePeakDb[2], originalIntegratedLufs;
    int channels;
    float compareMatchDb;   // the original's gain that matched it to the master at the end

    static PluginMeterReadings of (const ProcessorTelemetry& telemetry);
    float truePeakMaxDb() const { return channels == 2 ? std::max (truePeakDb[0], truePeakDb[1]) : truePeakDb[0]; }
};

struct RenderResult
{
    int latencySamples = 0;
    float deepestGlueReductionDb = 0.0f;
    LoudnessMeter::Result input {}, output {};
    PluginMeterReadings pluginMeters {};   // the same output, by the plug-in's meters
    // The limiter's mean gain reduction over the loudest three seconds of the output, dB >= 0.
    double loudestSectionLimitingDb = 0.0;
    // The output's meter, for the joint loudness of several files.
    std::shared_ptr<LoudnessMeter> outputMeter;
    bool writeFailed = false;   // a sink refused audio: the file is incomplete
};

// Streams the source through the processor into the writer, a block at a time, with the
// latency removed and the tail flushed, so the output has the input's length and alignment.
// With a comparison writer, the original, aligned and matched to the master's loudness as the
// COMPARE key plays it, goes into that one alongside.
// A trace, when given, gathers the data of the render's picture as it goes.
RenderResult renderOffline (RenderSource& source, KelvaneProcessor& processor, AudioSink& writer,
                            int blockSize, const std::function<void (double)>& progress,
                            AudioSink* comparisonWriter = nullptr, RenderTrace* trace = nullptr);

// Plays the whole source through the processor once and throws the output away, as an
// engineer lets KEL AI listen to a song before the bounce. The processor keeps the finished
// analysis result through the next prepare, so a render after this has it from the first sample.
void listenThrough (RenderSource& source, KelvaneProcessor& processor, int blockSize,
                    const std::function<void (double)>& progress, RenderTrace* trace = nullptr);
