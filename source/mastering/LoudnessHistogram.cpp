#include "LoudnessHistogram.h"
#include "dsp/FrequencyLimit.h"

#include <cmath>

namespace
{
    juce::dsp::IIR::Coefficients<float>::Ptr toCoefficients (const std::array<double, 5>& c)
    {
        return new juce::dsp::IIR::Coefficients<float> ((float) c[0], (float) c[1], (float) c[2],
                                                        1.0f, (float) c[3], (float) c[4]);
    }

    float binLevel (int bin) noexcept { return 0.5f * (float) bin + LoudnessHistogram::lowestBinLufs; }
}

std::array<double, 5> LoudnessHistogram::shelfCoefficients (double fs) noexcept
{
    const double f0 = limitToBand (1681.974450955533f, fs), gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan (M_PI * f0 / fs);
    const double vh = std::pow (10.0, gainDb / 20.0);
    const double vb = std::pow (vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
}

std::array<double, 5> LoudnessHistogram::highPassCoefficients (double fs) noexcept
{
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan (M_PI * f0 / fs);
    const double a0 = 1.0 + k / q + k * k;
    return { 1.0 / a0, -2.0 / a0, 1.0 / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
}

void LoudnessHistogram::prepare (double sampleRate)
{
    const auto shelf = toCoefficients (shelfCoefficients (sampleRate));
    const auto highPass = toCoefficients (highPassCoefficients (sampleRate));
    for (auto* f : { &shelfFirst, &shelfLast })
        f->setCoefficients (*shelf);
    for (auto* f : { &highPassFirst, &highPassLast })
        f->setCoefficients (*highPass);
    for (auto* f : { &shelfFirst, &highPassFirst, &shelfLast, &highPassLast })
        f->reset();

    blockLength = std::max (1, (int) (0.4 * sampleRate));
    energy = 0.0;
    count = 0;
    windowOutputPeak = 0.0;
}

void LoudnessHistogram::clear() noexcept
{
    histogram.fill (0);
    energy = 0.0;
    count = 0;
    windowOutputPeak = 0.0;
}

void LoudnessHistogram::process (ConstStereoView block) noexcept
{
    const float* first = block.left;
    const float* last = block.last();
    const int numSamples = block.numSamples;
    for (int i = 0; i < numSamples; ++i)
    {
        windowOutputPeak = std::max ({ windowOutputPeak, (double) std::abs (first[i]), (double) std::abs (last[i]) });

        const float kf = highPassFirst.process (shelfFirst.process (first[i]));
        const float kl = highPassLast.process (shelfLast.process (last[i]));
        energy += (double) kf * kf + (double) kl * kl;

        if (++count >= blockLength)
        {
            const double level = 10.0 * std::log10 (energy / count + 1e-20) - 0.691;
            const int bin = std::clamp ((int) std::floor ((level - lowestBinLufs) * 2.0), 0, numBins - 1);
            ++histogram[(size_t) bin];
            energy = 0.0;
            count = 0;
        }
    }
}

float LoudnessHistogram::integratedLoudness() const noexcept
{
    constexpr int firstGatedBin = 20;   // -70 LUFS

    const auto meanAbove = [this] (float gate, double& sum, double& blocks) {
        sum = 0.0;
        blocks = 0.0;
        for (int j = firstGatedBin; j < numBins; ++j)
        {
            if (binLevel (j) < gate || histogram[(size_t) j] == 0)
                continue;
            sum += std::pow (10.0, binLevel (j) / 10.0) * histogram[(size_t) j];
            blocks += histogram[(size_t) j];
        }
    };

    double e1, n1;
    meanAbove (-70.0f, e1, n1);
    if (n1 == 0.0)
        return -70.0f;

    const auto relativeGate = (float) (10.0 * std::log10 (e1 / n1) - 10.0);
    double e2, n2;
    meanAbove (relativeGate, e2, n2);
    if (n2 == 0.0)
        return -70.0f;

    return (float) (10.0 * std::log10 (e2 / n2));
}
