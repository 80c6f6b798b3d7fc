#pragma once

#include "ThirdOctaveBands.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// A long-term average spectrum in third-octave bands, from frames of one signal. Each frame
// is tapered by a four-term Blackman-Harris window, whose side lobes lie 92 dB down: without a
// taper the loud low end of orchestral music leaks into its quiet highs and hides a loss
// there. The frame is long enough (about 1.4 s, bins under 0.75 Hz apart) for the 20 Hz band,
// a few hertz wide, to hold several bins outside the window's main lobe.
// A band's level is the mean square of the signal's content in it, in dB (a full-scale sine
// reads -3 dB in its band). Allocates in prepare only; analysis, not for the audio thread.
class BandSpectrum
{
public:
    static constexpr float emptyDb = -200.0f;

    void prepare (double sampleRate);
    int frameLength() const noexcept { return fftSize; }

    void clear() noexcept;
    // One frame of frameLength() samples.
    void addFrame (const float* samples);
    int frames() const noexcept { return frameCount; }

    // Mean level per band over the frames added, dB; -200 for a band with nothing in it (or
    // above the Nyquist frequency).
    std::array<float, ThirdOctaveBands::count> levelsDb() const;

private:
    double rate = 48000.0;
    int fftOrder = 16, fftSize = 65536;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window, work;
    std::vector<int> bandOfBin;
    double windowPower = 1.0;
    std::array<double, ThirdOctaveBands::count> power {};
    int frameCount = 0;
};
