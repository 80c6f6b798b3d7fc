/*
 * Sets four double-precision biquads from a TargetMode and runs them in series over the block
 * through processCascade.
 */
#include "ModeEq.h"
#include "dsp/Decibels.h"
#include "dsp/FrequencyLimit.h"

namespace
{
    using Design = juce::dsp::IIR::ArrayCoefficients<double>;
}

void ModeEq::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // Uses the table's first mode so that every filter has coefficients at the new rate. reset
    // then clears the memory that setMode keeps.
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
    // The coefficients are replaced without a reset, so each filter's memory carries on across a
    // mode change.
    filters[0].setCoefficients (Design::makeHighPass (sr, limitToBand (mode.lowCutHz, sr), 0.707));
    filters[1].setCoefficients (Design::makeLowShelf (sr, limitToBand (100.0f, sr), 0.7, Db::toGain (mode.lowShelfDb)));
    filters[2].setCoefficients (Design::makePeakFilter (sr, limitToBand (mode.peakHz, sr), mode.peakQ, Db::toGain (mode.peakDb)));
    filters[3].setCoefficients (Design::makeHighShelf (sr, limitToBand (10000.0f, sr), 0.7, Db::toGain (mode.highShelfDb)));
}

void ModeEq::process (StereoView block) noexcept
{
    processCascade (std::array<DoubleBiquad*, 4> { &filters[0], &filters[1], &filters[2], &filters[3] }, block);
}
