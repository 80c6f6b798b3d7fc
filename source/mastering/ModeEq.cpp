#include "ModeEq.h"
#include "../engine/Decibels.h"
#include "../engine/FrequencyLimit.h"

namespace
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
}

void ModeEq::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    // Designed before prepare so the filters are sized as biquads from the start: later
    // mode changes on the audio thread only overwrite coefficients.
    setMode (targetModeTable[0]);
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };
    for (auto* f : { &highPass, &lowShelf, &peak, &highShelf })
    {
        f->prepare (spec);
        f->reset();
    }
}

void ModeEq::setMode (const TargetMode& mode) noexcept
{
    const auto sr = sampleRate;
    *highPass.state = Design::makeHighPass (sr, limitToBand (mode.lowCutHz, sr), 0.707f);
    *lowShelf.state = Design::makeLowShelf (sr, limitToBand (100.0f, sr), 0.7f, Db::toGain (mode.lowShelfDb));
    *peak.state = Design::makePeakFilter (sr, limitToBand (mode.peakHz, sr), mode.peakQ, Db::toGain (mode.peakDb));
    *highShelf.state = Design::makeHighShelf (sr, limitToBand (10000.0f, sr), 0.7f, Db::toGain (mode.highShelfDb));
}

void ModeEq::process (juce::dsp::AudioBlock<float> block) noexcept
{
    const juce::dsp::ProcessContextReplacing<float> context (block);
    highPass.process (context);
    lowShelf.process (context);
    peak.process (context);
    highShelf.process (context);
}
