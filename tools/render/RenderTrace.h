#pragma once

#include "plugin/ProcessorTelemetry.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// What a render leaves behind for its picture, gathered while it runs (no second pass): the
// short-term loudness of input and output and the glue's and limiter's gain reduction every
// 100 ms, the sections KEL AI took as the loudest, and the average spectrum of input and
// output in sixth-octave bands from 20 Hz to 20 kHz.
class RenderTrace
{
public:
    struct Point { double seconds; float inputShortTermLufs, outputShortTermLufs, glueDb, limiterDb; };
    struct Section { double start, end; };

    explicit RenderTrace (double sampleRate);

    // After each block the processor ran, at the output's position in seconds (latency removed).
    void afterBlock (const ProcessorTelemetry& telemetry, double seconds);
    // The processor's analysis after each block, while it listens (first or as it masters).
    void listening (const ProcessorTelemetry& telemetry, double seconds);
    // A pass that holds KEL AI's result from a listening pass: its sections are that pass's.
    void continueListeningFrom (const RenderTrace& listened)
    {
        sections = listened.sections;
        lastListenState = listened.lastListenState;
        lastSectionLevel = listened.lastSectionLevel;
    }

    // The input's and the output's samples, for their average spectra. Each side is fed in
    // order on its own, so the render can do this on its metering thread; the two are read
    // only after the render.
    void addInputAudio (const float* const* input, int channels, int numSamples) { add (inputSpectrum, input, channels, numSamples); }
    void addOutputAudio (const float* const* output, int channels, int numSamples) { add (outputSpectrum, output, channels, numSamples); }

    const std::vector<Point>& points() const { return timeline; }
    const std::vector<Section>& loudestSections() const { return sections; }

    // The bands' centre frequencies and the average level in each, dB (relative to full scale).
    static const std::vector<double>& bandCentres();
    std::vector<double> inputSpectrumDb() const { return spectrumDb (inputSpectrum); }
    std::vector<double> outputSpectrumDb() const { return spectrumDb (outputSpectrum); }

private:
    static constexpr int fftOrder = 13, fftSize = 1 << fftOrder;

    // One side's frames, mixed to mono, and their power per FFT bin summed over the frames.
    // Each side has its own transform and scratch: the two may be fed on different threads.
    struct Spectrum
    {
        juce::dsp::FFT fft { fftOrder };
        std::vector<float> frame = std::vector<float> ((size_t) fftSize), scratch = std::vector<float> ((size_t) fftSize * 2);
        int filled = 0, frames = 0;
        std::vector<double> power = std::vector<double> ((size_t) fftSize / 2 + 1);
    };

    void add (Spectrum& spectrum, const float* const* audio, int channels, int numSamples);
    void analyse (Spectrum& spectrum);
    std::vector<double> spectrumDb (const Spectrum& spectrum) const;

    double rate;
    std::vector<Point> timeline;
    Point pending {};
    double nextPointAt = 0.1;
    std::vector<Section> sections;
    float lastSectionLevel = 0.0f;
    int lastListenState = -1;

    std::vector<float> window;
    Spectrum inputSpectrum, outputSpectrum;
};
