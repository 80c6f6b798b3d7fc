#pragma once

#include "dsp/StereoView.h"

#include "dsp/FloatBiquad.h"

#include <array>

#include <juce_dsp/juce_dsp.h>

// Integrated loudness after BS.1770 (K-weighting, 400 ms blocks, absolute gate at -70 LUFS,
// relative gate 10 LU down), kept as a 0.5 dB histogram so any length of audio costs the
// same memory. Bins count blocks by their lower edge, so the result reads up to 0.5 dB low.
// Also keeps the highest sample peak of the current analysis window.
class LoudnessHistogram
{
public:
    static constexpr int numBins = 160;
    static constexpr float lowestBinLufs = -80.0f;

    // K-weighting biquads {b0, b1, b2, a1, a2} (a0 = 1) for a sample rate.
    static std::array<double, 5> shelfCoefficients (double sampleRate) noexcept;
    static std::array<double, 5> highPassCoefficients (double sampleRate) noexcept;

    void prepare (double sampleRate);
    void clear() noexcept;                 // histogram, block accumulator and window peak
    void process (ConstStereoView block) noexcept;

    float integratedLoudness() const noexcept;
    double getWindowOutputPeak() const noexcept { return windowOutputPeak; }
    void clearWindowOutputPeak() noexcept { windowOutputPeak = 0.0; }
    int getBinCount (int bin) const noexcept { return histogram[(size_t) bin]; }

private:
    using Filter = FloatBiquad;

    Filter shelfFirst, highPassFirst, shelfLast, highPassLast;
    double energy = 0.0;
    int count = 0, blockLength = 17640;
    std::array<int, numBins> histogram {};
    double windowOutputPeak = 0.0;
};
