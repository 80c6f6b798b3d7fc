#include "TruePeakMeter.h"
#include "CpuClones.h"

#include <algorithm>
#include <cmath>

TruePeakMeter::TruePeakMeter() noexcept
{
    // A Kaiser-windowed sinc (beta 6) centred between the taps so that phase 0 falls exactly on
    // a sample; every phase is normalised to unity gain at DC.
    constexpr double pi = 3.14159265358979323846, beta = 6.0;
    constexpr double halfSpan = tapsPerPhase / 2 + 0.5;
    const double norm = std::cyl_bessel_i (0.0, beta);
    for (int p = 0; p < phases; ++p)
    {
        double sum = 0.0;
        double h[tapsPerPhase];
        for (int k = 0; k < tapsPerPhase; ++k)
        {
            // Tap k weighs the sample k steps back; the point sits tapsPerPhase / 2 samples back,
            // p quarters later.
            const double d = (double) (tapsPerPhase / 2 - k) - (double) p / phases;
            const double sinc = d == 0.0 ? 1.0 : std::sin (pi * d) / (pi * d);
            const double r = d / halfSpan;
            const double window = std::cyl_bessel_i (0.0, beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / norm;
            h[k] = sinc * window;
            sum += h[k];
        }
        for (int k = 0; k < tapsPerPhase; ++k)
            coefficients[(size_t) k][(size_t) p] = (float) (h[k] / sum);
    }
    clear();
}

void TruePeakMeter::clear() noexcept
{
    for (auto& h : history)
        h.fill (0.0f);
    writePosition.fill (0);
    resetPeaks();
}

void TruePeakMeter::resetPeaks() noexcept
{
    for (auto& p : peaks)
        p.fill (0.0f);
}

void TruePeakMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    run (0, left, numSamples);
    if (right != nullptr)
        run (1, right, numSamples);
}

KELVANE_AVX2_CLONES
void TruePeakMeter::run (int channel, const float* input, int numSamples) noexcept
{
    auto& h = history[(size_t) channel];
    auto& peak = peaks[(size_t) channel];
    int w = writePosition[(size_t) channel];

    float m[phases];
    for (int p = 0; p < phases; ++p)
        m[p] = peak[(size_t) p];

    for (int i = 0; i < numSamples; ++i)
    {
        // Newest sample at w + tapsPerPhase - 1 of the doubled ring, oldest at w.
        h[(size_t) w] = h[(size_t) (w + tapsPerPhase)] = input[i];
        w = w + 1 == tapsPerPhase ? 0 : w + 1;
        const float* window = h.data() + w;   // oldest first

        float acc[phases] = {};
        for (int k = 0; k < tapsPerPhase; ++k)
        {
            const float x = window[tapsPerPhase - 1 - k];
            for (int p = 0; p < phases; ++p)
                acc[p] += coefficients[(size_t) k][(size_t) p] * x;
        }
        for (int p = 0; p < phases; ++p)
            m[p] = std::max (m[p], std::abs (acc[p]));
    }

    for (int p = 0; p < phases; ++p)
        peak[(size_t) p] = m[p];
    writePosition[(size_t) channel] = w;
}

float TruePeakMeter::peak (int channel) const noexcept
{
    const auto& p = peaks[(size_t) channel];
    return *std::max_element (p.begin(), p.end());
}
