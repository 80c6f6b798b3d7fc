#include "ModeEq.h"
#include "../engine/Decibels.h"
#include "../engine/FrequencyLimit.h"

namespace
{
    using Design = juce::dsp::IIR::ArrayCoefficients<double>;
}

void ModeEq::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    setMode (targetModeTable[0]);
    reset();
}

void ModeEq::reset() noexcept
{
    for (auto& f : filters)
        f.reset();
}

void ModeEq::setMode (const TargetMode& mode) noexcept
{
    const auto sr = sampleRate;
    filters[0].setCoefficients (Design::makeHighPass (sr, limitToBand (mode.lowCutHz, sr), 0.707));
    filters[1].setCoefficients (Design::makeLowShelf (sr, limitToBand (100.0f, sr), 0.7, Db::toGain (mode.lowShelfDb)));
    filters[2].setCoefficients (Design::makePeakFilter (sr, limitToBand (mode.peakHz, sr), mode.peakQ, Db::toGain (mode.peakDb)));
    filters[3].setCoefficients (Design::makeHighShelf (sr, limitToBand (10000.0f, sr), 0.7, Db::toGain (mode.highShelfDb)));
}

void ModeEq::process (StereoView block) noexcept
{
    const auto n = (size_t) block.numSamples;
    if (! block.isMono())
    {
        // Both channels in one loop: two independent recursions keep the pipeline busy.
        float* l = block.left;
        float* r = block.right;
        for (size_t i = 0; i < n; ++i)
        {
            DoubleBiquad::Pair v { (double) l[i], (double) r[i] };
            for (auto& f : filters)
                v = f.processPair (v);
            l[i] = (float) v[0];
            r[i] = (float) v[1];
        }
    }
    else
    {
        float* x = block.left;
        for (size_t i = 0; i < n; ++i)
        {
            double v = x[i];
            for (auto& f : filters)
                v = f.process (0, v);
            x[i] = (float) v;
        }
    }
}
