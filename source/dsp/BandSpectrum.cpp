#include "BandSpectrum.h"

#include <cmath>

void BandSpectrum::prepare (double sampleRate)
{
    rate = sampleRate;
    // Bins at most 0.75 Hz apart whatever the rate.
    fftOrder = (int) std::ceil (std::log2 (rate / 0.75));
    fftSize = 1 << fftOrder;
    fft = std::make_unique<juce::dsp::FFT> (fftOrder);
    window.resize ((size_t) fftSize);
    work.assign ((size_t) (2 * fftSize), 0.0f);

    constexpr double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
    windowPower = 0.0;
    for (int n = 0; n < fftSize; ++n)
    {
        const double x = 2.0 * juce::MathConstants<double>::pi * n / fftSize;
        const double w = a0 - a1 * std::cos (x) + a2 * std::cos (2.0 * x) - a3 * std::cos (3.0 * x);
        window[(size_t) n] = (float) w;
        windowPower += w * w;
    }

    bandOfBin.assign ((size_t) (fftSize / 2 + 1), -1);
    for (int k = 1; k <= fftSize / 2; ++k)
        bandOfBin[(size_t) k] = ThirdOctaveBands::bandOf (k * rate / fftSize);
    clear();
}

void BandSpectrum::clear() noexcept
{
    power.fill (0.0);
    frameCount = 0;
}

void BandSpectrum::addFrame (const float* samples)
{
    for (int n = 0; n < fftSize; ++n)
        work[(size_t) n] = samples[n] * window[(size_t) n];
    std::fill (work.begin() + fftSize, work.end(), 0.0f);
    fft->performRealOnlyForwardTransform (work.data(), true);

    // One-sided: each bin but DC stands for its negative twin too.
    const double scale = 2.0 / ((double) fftSize * windowPower);
    for (int k = 1; k <= fftSize / 2; ++k)
    {
        const int band = bandOfBin[(size_t) k];
        if (band < 0)
            continue;
        const double re = work[(size_t) (2 * k)], im = work[(size_t) (2 * k + 1)];
        power[(size_t) band] += (re * re + im * im) * scale;
    }
    ++frameCount;
}

std::array<float, ThirdOctaveBands::count> BandSpectrum::levelsDb() const
{
    std::array<float, ThirdOctaveBands::count> levels {};
    for (int b = 0; b < ThirdOctaveBands::count; ++b)
    {
        const double mean = frameCount > 0 ? power[(size_t) b] / frameCount : 0.0;
        levels[(size_t) b] = mean > 1e-20 ? (float) (10.0 * std::log10 (mean)) : emptyDb;
    }
    return levels;
}
