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

    // The aligned input and output samples, for the spectra.
    void addAudio (const float* const* input, const float* const* output, int channels, int numSamples);

    const std::vector<Point>& points() const { return timeline; }
    const std::vector<Section>& loudestSections() const { return sections; }

    // The bands' centre frequencies and the average level in each, dB (relative to full scale).
    static const std::vector<double>& bandCentres();
    std::vector<double> inputSpectrumDb() const { return spectrumDb (inputPower); }
    std::vector<double> outputSpectrumDb() const { return spectrumDb (outputPower); }

private:
    static constexpr int fftOrder = 13, fftSize = 1 << fftOrder;

    void analyse();
    std::vector<double> spectrumDb (const std::vector<double>& power) const;

    double rate;
    std::vector<Point> timeline;
    Point pending {};
    double nextPointAt = 0.1;
    std::vector<Section> sections;
    float lastSectionLevel = 0.0f;
    int lastListenState = -1;

    juce::dsp::FFT fft { fftOrder };
    std::vector<float> window, inputFrame, outputFrame, scratch;
    int filled = 0, frames = 0;
    std::vector<double> inputPower, outputPower;   // per FFT bin, summed over frames
};
