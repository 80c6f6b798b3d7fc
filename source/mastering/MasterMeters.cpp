#include "MasterMeters.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr int master = 0, original = 1;

    float decibels (float gain) noexcept
    {
        return gain > 0.0f ? 20.0f * std::log10 (gain) : -std::numeric_limits<float>::infinity();
    }
}

void MasterMeters::prepare (double sampleRate) noexcept
{
    loudness.prepare (sampleRate);
    truePeak.clear();
    measure ({ nullptr, nullptr, 0 }, { nullptr, nullptr, 0 });
    current.channels = 2;
}

void MasterMeters::reset() noexcept
{
    loudness.resetGated();
    truePeak.resetPeaks();
    measure ({ nullptr, nullptr, 0 }, { nullptr, nullptr, 0 });
}

void MasterMeters::measure (ConstStereoView originalView, ConstStereoView masterView) noexcept
{
    if (masterView.numSamples > 0)
    {
        const float* const channels[Bs1770Meter::programmes][Bs1770Meter::channelsPerProgramme] {
            { masterView.left, masterView.right }, { originalView.left, originalView.right }
        };
        loudness.process (channels, masterView.numSamples);
        truePeak.process (masterView.left, masterView.right, masterView.numSamples);
        current.channels = masterView.isMono() ? 1 : 2;
    }

    const auto m = loudness.loudness (master);
    const auto o = loudness.loudness (original);
    current.momentaryLufs = (float) m.momentaryLufs;
    current.shortTermLufs = (float) m.shortTermLufs;
    current.integratedLufs = (float) m.integratedLufs;
    current.rangeLu = loudness.hasRange (master) ? (float) m.rangeLu : -std::numeric_limits<float>::infinity();
    current.truePeakDb[0] = decibels (truePeak.peak (0));
    current.truePeakDb[1] = decibels (truePeak.peak (1));
    current.originalIntegratedLufs = (float) o.integratedLufs;
    current.originalShortTermLufs = (float) o.shortTermLufs;
}
