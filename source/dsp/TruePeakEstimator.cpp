#include "TruePeakEstimator.h"
#include "CpuClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    constexpr int phases = 3;   // the quarter, half and three-quarter points of each interval
    constexpr int group = 8;    // values computed side by side
    using Kernel = std::array<std::array<float, TruePeakEstimator::taps>, phases>;

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 40; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    // Kaiser-windowed sinc over the 32 samples around each point; every phase sums to 1, so a
    // steady level reads as itself. The cutoff sits 4 % above the Nyquist frequency: a finite
    // filter rolls off before it, and content there would read low. Above it, images leak in
    // instead and such content reads high (up to 1.2 dB at 0.47 of the rate), which only holds
    // it lower than needed. Sixteen samples a side, not fewer: at high rates the chain leaves
    // content just under the Nyquist frequency that shorter filters miss and meters do not.
    Kernel designKernel()
    {
        constexpr double beta = 8.0, cutoff = 1.04, halfWidth = TruePeakEstimator::taps / 2;
        Kernel kernel {};
        for (int p = 0; p < phases; ++p)
        {
            double sum = 0.0;
            std::array<double, TruePeakEstimator::taps> h {};
            for (int j = 0; j < TruePeakEstimator::taps; ++j)
            {
                // Tap j weighs sample c + j - 15 for the point c + (p + 1) / 4.
                const double tau = (p + 1) / 4.0 - (j - (halfWidth - 1));
                const double u = tau / halfWidth;
                const double window = std::abs (u) < 1.0 ? besselI0 (beta * std::sqrt (1.0 - u * u)) / besselI0 (beta) : 0.0;
                const double sinc = std::sin (M_PI * cutoff * tau) / (M_PI * tau);
                h[(size_t) j] = sinc * window;
                sum += h[(size_t) j];
            }
            for (int j = 0; j < TruePeakEstimator::taps; ++j)
                kernel[(size_t) p][(size_t) j] = (float) (h[(size_t) j] / sum);
        }
        return kernel;
    }

    // The kernel folded about its middle, for taps j and taps - 1 - j together: the quarter
    // point weighs them with even + odd, the three quarters with even - odd (its mirror), the
    // half point with half (it mirrors itself).
    struct KernelPairs
    {
        std::array<float, TruePeakEstimator::taps / 2> even, odd, half;
    };

    const KernelPairs& kernelPairs()
    {
        static const KernelPairs folded = []
        {
            const auto kernel = designKernel();
            KernelPairs pairs {};
            for (size_t j = 0; j < pairs.even.size(); ++j)
            {
                const size_t mirror = TruePeakEstimator::taps - 1 - j;
                pairs.even[j] = 0.5f * (kernel[0][j] + kernel[0][mirror]);
                pairs.odd[j] = 0.5f * (kernel[0][j] - kernel[0][mirror]);
                pairs.half[j] = kernel[1][j];
            }
            return pairs;
        }();
        return folded;
    }

    // Eight values side by side: the compiler's vector extension, so every step below is one
    // vector instruction (two without AVX) and nothing branches. These helpers are inlined
    // into this file's loops, so GCC's note that passing such vectors differs between AVX and
    // plain builds concerns no call that exists.
   #if defined (__GNUC__) && ! defined (__clang__)
    #pragma GCC diagnostic ignored "-Wpsabi"
   #endif
    using Lanes = float __attribute__ ((vector_size (group * sizeof (float))));

    inline Lanes load (const float* from) noexcept
    {
        Lanes lanes;
        std::memcpy (&lanes, from, sizeof lanes);
        return lanes;
    }

    inline Lanes magnitude (Lanes x) noexcept { return x < 0.0f ? -x : x; }
    inline Lanes larger (Lanes a, Lanes b) noexcept { return a > b ? a : b; }

    // The peak of a parabola through three neighbouring points when the middle one is the
    // highest, else the middle point. The lift, a seventh rather than the parabola's eighth of
    // the squared spread over the curvature, also covers the sharper top of a sine near the
    // Nyquist frequency; it is at most a seventh of the outer points' spread.
    inline Lanes refine (Lanes before, Lanes at, Lanes after) noexcept
    {
        const Lanes curvature = (at - before) + (at - after);
        const Lanes lift = (before - after) * (before - after) / (7.0f * larger (curvature, Lanes {} + 1.0e-30f));
        return (at >= before && at >= after) ? at + lift : at;
    }
}

void TruePeakEstimator::prepare (int maximumBlockSize)
{
    kernelPairs();   // designed here, not on the audio thread
    capacity = std::max (1, maximumBlockSize);
    for (auto& channel : channels)
    {
        // Padding for the last group of eight outputs (see interpolate).
        channel.samples.assign ((size_t) (capacity + taps + group), 0.0f);
        // One value in front (the interval before the block), padding behind.
        for (auto& quarter : channel.quarters)
            quarter.assign ((size_t) (1 + capacity + group), 0.0f);
    }
    reset();
}

void TruePeakEstimator::reset() noexcept
{
    for (auto& channel : channels)
    {
        std::fill (channel.samples.begin(), channel.samples.end(), 0.0f);
        channel.quarters[2].front() = 0.0f;
    }
}

void TruePeakEstimator::continueFrom (const float* leftHistory, const float* rightHistory) noexcept
{
    const float* histories[] = { leftHistory, rightHistory != nullptr ? rightHistory : leftHistory };
    for (size_t c = 0; c < channels.size(); ++c)
    {
        std::copy (histories[c], histories[c] + taps, channels[c].samples.begin());
        channels[c].quarters[2].front() = 0.0f;
    }
}

// This and intervalPeaks take eight values at a time in one AVX2 register where the processor
// has it.
KELVANE_AVX2_CLONES
void TruePeakEstimator::interpolate (Channel& channel, const float* input, int numSamples) noexcept
{
    float* s = channel.samples.data();
    std::memcpy (s + taps, input, sizeof (float) * (size_t) numSamples);

    // Outputs in groups of eight, the three points' sums kept in registers across the taps; the
    // last group reads into the padding behind the block and its extra outputs are unused. The
    // kernel is symmetric about the middle of the interval (the half point's taps mirror
    // themselves, the quarter's mirror the three quarters'), so taps j and taps - 1 - j are
    // taken together, as their sum and difference.
    const auto& pairs = kernelPairs();
    float* out[phases] = { channel.quarters[0].data() + 1, channel.quarters[1].data() + 1, channel.quarters[2].data() + 1 };
    for (int i = 0; i < numSamples; i += group)
    {
        Lanes quarter {}, half {}, threeQuarters {};
        for (int j = 0; j < taps / 2; ++j)
        {
            const Lanes early = load (s + i + 1 + j), late = load (s + i + taps - j);
            const Lanes sum = early + late, difference = early - late;
            const Lanes even = pairs.even[(size_t) j] * sum, odd = pairs.odd[(size_t) j] * difference;
            quarter += even + odd;
            threeQuarters += even - odd;
            half += pairs.half[(size_t) j] * sum;
        }
        std::memcpy (out[0] + i, &quarter, sizeof quarter);
        std::memcpy (out[1] + i, &half, sizeof half);
        std::memcpy (out[2] + i, &threeQuarters, sizeof threeQuarters);
    }
}

KELVANE_AVX2_CLONES
void TruePeakEstimator::intervalPeaks (Channel& channel, int numSamples, float* peaks, bool combine) noexcept
{
    // Interval i runs from sample s[i + delay] to s[i + delay + 1]; its points are that sample
    // and the three quarters. The point before the first is the last quarter of the interval
    // before, which for i = 0 is the previous block's, kept in front of the array.
    const float* s = channel.samples.data() + delay;
    const float* q1 = channel.quarters[0].data() + 1;
    const float* q2 = channel.quarters[1].data() + 1;
    float* q3 = channel.quarters[2].data() + 1;

    for (int i = 0; i < numSamples; i += group)
    {
        const Lanes a0 = magnitude (load (s + i)), a1 = magnitude (load (q1 + i)), a2 = magnitude (load (q2 + i)),
                    a3 = magnitude (load (q3 + i));
        const Lanes before = magnitude (load (q3 + i - 1)), next = magnitude (load (s + i + 1));
        Lanes peak = larger (larger (refine (before, a0, a1), refine (a0, a1, a2)),
                             larger (refine (a1, a2, a3), refine (a2, a3, next)));
        if (combine)
            peak = larger (peak, load (peaks + i));
        std::memcpy (peaks + i, &peak, sizeof peak);   // the padding behind the block takes the extra lanes
    }
    q3[-1] = q3[numSamples - 1];

    // The last samples become the history of the next block.
    std::memmove (channel.samples.data(), channel.samples.data() + numSamples, sizeof (float) * (size_t) taps);
}

void TruePeakEstimator::process (ConstStereoView block, float* peaks) noexcept
{
    interpolate (channels[0], block.left, block.numSamples);
    intervalPeaks (channels[0], block.numSamples, peaks, false);

    if (block.right != nullptr)
    {
        interpolate (channels[1], block.right, block.numSamples);
        intervalPeaks (channels[1], block.numSamples, peaks, true);
    }
}
