#include "TruePeakMeter.h"
#include "CpuClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TruePeakMeter::Table TruePeakMeter::coefficientTable() noexcept
{
    // A Kaiser-windowed sinc (beta 6) centred between the taps so that phase 0 falls exactly on
    // a sample; every phase is normalised to unity gain at DC. Worked out once per process:
    // std::cyl_bessel_i sets lgamma's global sign, so meters built on several threads at once
    // (an album's songs) must not each work it out.
    static const Table table = []
    {
        Table t {};
        constexpr double pi = 3.14159265358979323846, beta = 6.0;
        constexpr double halfSpan = tapsPerPhase / 2 + 0.5;
        const double norm = std::cyl_bessel_i (0.0, beta);
        for (int p = 0; p < phases; ++p)
        {
            double sum = 0.0;
            double h[tapsPerPhase];
            for (int k = 0; k < tapsPerPhase; ++k)
            {
                // Tap k weighs the sample k steps back; the point sits tapsPerPhase / 2 samples
                // back, p quarters later.
                const double d = (double) (tapsPerPhase / 2 - k) - (double) p / phases;
                const double sinc = d == 0.0 ? 1.0 : std::sin (pi * d) / (pi * d);
                const double r = d / halfSpan;
                const double window = std::cyl_bessel_i (0.0, beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / norm;
                h[k] = sinc * window;
                sum += h[k];
            }
            for (int k = 0; k < tapsPerPhase; ++k)
                t[(size_t) p][(size_t) k] = (float) (h[k] / sum);
        }
        return t;
    }();
    return table;
}

TruePeakMeter::TruePeakMeter() noexcept : coefficients (coefficientTable())
{
    clear();
}

void TruePeakMeter::clear() noexcept
{
    for (auto& l : line)
        l.fill (0.0f);
    resetPeaks();
}

void TruePeakMeter::resetPeaks() noexcept
{
    for (auto& p : peaks)
        p.fill (0.0f);
    // A sample's points are those tapsPerPhase / 2 samples back: the next ones complete points
    // between samples heard before the reset.
    beforeReset.fill (tapsPerPhase / 2);
}

void TruePeakMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    run (0, left, numSamples);
    if (right != nullptr)
        run (1, right, numSamples);
}

#if defined (__GNUC__)
namespace
{
    // Eight floats as one value: the compiler's vector extension, so the loop below is
    // vectorised for whatever the build targets (two SSE halves, or one AVX register).
    typedef float Floats8 __attribute__ ((vector_size (32)));
    static_assert (sizeof (Floats8) == TruePeakMeter::lanes * sizeof (float));
}
#endif

KELVANE_AVX2_FMA_CLONES
void TruePeakMeter::run (int channel, const float* input, int numSamples) noexcept
{
    constexpr int past = tapsPerPhase - 1, centre = tapsPerPhase / 2;
    auto& x = line[(size_t) channel];
    auto& m = peaks[(size_t) channel];
    const auto& h1 = coefficients[1];
    const auto& h2 = coefficients[2];
    const auto& h3 = coefficients[3];

    // Samples whose points lie before the last reset only join the line.
    if (const int s = std::min (beforeReset[(size_t) channel], numSamples); s > 0)
    {
        std::copy (input, input + s, x.begin() + past);
        std::copy (x.begin() + s, x.begin() + s + past, x.begin());
        input += s;
        numSamples -= s;
        beforeReset[(size_t) channel] -= s;
    }

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (chunk, numSamples - done);
        std::copy (input + done, input + done + n, x.begin() + past);
        const float* now = x.data() + past;

        // Eight samples at a time: the three points between samples (phases 1 to 3) filtered
        // side by side from the same loads, kept as running maxima together with the samples
        // themselves (phase 0, delayed by the filter's centre like the others).
        int i = 0;
#if defined (__GNUC__)
        // Written out without helper functions: a vector passed to or returned from a call
        // would have a different ABI in the two builds.
        Floats8 highest;
        std::memcpy (&highest, m.data(), sizeof highest);
        for (; i + lanes <= n; i += lanes)
        {
            Floats8 a1 {}, a2 {}, a3 {}, from;
            for (int k = 0; k < tapsPerPhase; ++k)
            {
                std::memcpy (&from, now + i - k, sizeof from);
                a1 += h1[(size_t) k] * from;
                a2 += h2[(size_t) k] * from;
                a3 += h3[(size_t) k] * from;
            }
            std::memcpy (&from, now + i - centre, sizeof from);
            from = from < 0.0f ? -from : from;
            a1 = a1 < 0.0f ? -a1 : a1;
            a2 = a2 < 0.0f ? -a2 : a2;
            a3 = a3 < 0.0f ? -a3 : a3;
            from = from > a1 ? from : a1;
            a2 = a2 > a3 ? a2 : a3;
            from = from > a2 ? from : a2;
            highest = from > highest ? from : highest;
        }
        std::memcpy (m.data(), &highest, sizeof highest);
#endif
        for (; i < n; ++i)
        {
            float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
            for (int k = 0; k < tapsPerPhase; ++k)
            {
                a1 += h1[(size_t) k] * now[i - k];
                a2 += h2[(size_t) k] * now[i - k];
                a3 += h3[(size_t) k] * now[i - k];
            }
            auto& lane = m[(size_t) (i % lanes)];
            lane = std::max ({ lane, std::abs (now[i - centre]), std::abs (a1), std::abs (a2), std::abs (a3) });
        }

        // The chunk's last samples are the next one's past.
        std::copy (x.begin() + n, x.begin() + n + past, x.begin());
        done += n;
    }
}

float TruePeakMeter::peak (int channel) const noexcept
{
    const auto& p = peaks[(size_t) channel];
    return *std::max_element (p.begin(), p.end());
}
