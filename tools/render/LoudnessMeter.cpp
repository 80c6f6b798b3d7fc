#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>

LoudnessMeter::LoudnessMeter (int numChannels, double sampleRate, TruePeakBy by)
    : state (ebur128_init ((unsigned) numChannels, (unsigned long) sampleRate,
                           EBUR128_MODE_I | EBUR128_MODE_LRA | (by == TruePeakBy::libebur128 ? EBUR128_MODE_TRUE_PEAK : 0))),
      channels (numChannels), truePeakBy (by)
{
}

void LoudnessMeter::add (const float* const* channelData, int numSamples)
{
    interleaved.resize ((size_t) (numSamples * channels));
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const float v = channelData[c][i];
            interleaved[(size_t) (i * channels + c)] = v;
            samplePeak = std::max (samplePeak, std::abs (v));
        }
    ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) numSamples);
    if (truePeakBy == TruePeakBy::chainMeter)
        ownTruePeak.process (channelData[0], channels > 1 ? channelData[1] : nullptr, numSamples);
}

LoudnessMeter::Result LoudnessMeter::result() const
{
    Result r { -HUGE_VAL, 0.0, -HUGE_VAL, -HUGE_VAL };
    ebur128_loudness_global (state.get(), &r.integratedLufs);
    ebur128_loudness_range (state.get(), &r.loudnessRangeLu);

    double truePeak = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        double peak = 0.0;
        if (truePeakBy == TruePeakBy::chainMeter)
            peak = ownTruePeak.peak (c);
        else if (ebur128_true_peak (state.get(), (unsigned) c, &peak) != EBUR128_SUCCESS)
            peak = 0.0;
        truePeak = std::max (truePeak, peak);
    }
    r.truePeakDbtp = truePeak > 0.0 ? 20.0 * std::log10 (truePeak) : -HUGE_VAL;
    r.samplePeakDbfs = samplePeak > 0.0f ? 20.0 * std::log10 ((double) samplePeak) : -HUGE_VAL;
    return r;
}

double LoudnessMeter::jointIntegratedLufs (const std::vector<const LoudnessMeter*>& meters)
{
    std::vector<ebur128_state*> states;
    for (const auto* m : meters)
        states.push_back (m->state.get());
    double lufs = -HUGE_VAL;
    if (! states.empty())
        ebur128_loudness_global_multiple (states.data(), states.size(), &lufs);
    return lufs;
}
