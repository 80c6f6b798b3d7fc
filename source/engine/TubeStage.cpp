/*
 * Tube-style saturation: two warmth shelves at the base rate, then 4x oversampling, a biased tanh
 * shaper, a DC blocker and downsampling back into the block. prepare must run first; it sets the
 * rate, sizes the shelves and oversampler, and designs the DC blocker at the oversampled rate.
 * updateWarmthIfMoved and updateTubeConstants set the coefficients and shaping constants that
 * process and shapeChannel then read.
 */
#include "TubeStage.h"
#include "Decibels.h"
#include "FrequencyLimit.h"

namespace
{
    constexpr double dcBlockerHz = 8.0;
    constexpr int oversamplingFactor = 4;

    using ShelfDesign = juce::dsp::IIR::ArrayCoefficients<float>;
}

void TubeStage::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    // Designing once before prepare sizes the filters for biquads, so the redesigns on the
    // audio thread only overwrite coefficients: no reallocation and no state reset.
    updateWarmth (0.5f);
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 };
    warmthLowShelf.prepare (spec);
    warmthHighShelf.prepare (spec);
    warmthLowShelf.reset();
    warmthHighShelf.reset();
    // Keeps the 0.5 placeholder from counting as the current design: the next updateWarmthIfMoved
    // redesigns unless warmth is within warmthRedesignThreshold of -1.
    lastWarmth = -1.0f;

    oversampler.initProcessing ((size_t) juce::jmax (1, maximumBlockSize));
    // The blocker runs on oversampled data, so it is designed at four times the rate. At 48 kHz
    // that is 192 kHz.
    dcBlocker.design (dcBlockerHz, oversamplingFactor * sampleRate);
}

int TubeStage::getLatencyInSamples() const noexcept
{
    // The oversampler's latency can be fractional; it is rounded to the nearest whole sample.
    return (int) std::lround (oversampler.getLatencyInSamples());
}

bool TubeStage::updateWarmthIfMoved (float warmth) noexcept
{
    if (std::abs (warmth - lastWarmth) <= warmthRedesignThreshold)
        return false;

    updateWarmth (warmth);
    return true;
}

void TubeStage::updateWarmth (float warmth) noexcept
{
    // The low shelf boosts by 3·warmth dB and the high shelf cuts by warmth dB. For example,
    // warmth 0.5 gives +1.5 dB and -0.5 dB.
    lastWarmth = warmth;
    *warmthLowShelf.state = ShelfDesign::makeLowShelf (sampleRate, limitToBand (140.0f, sampleRate), 0.6f, Db::toGain (3.0f * warmth));
    *warmthHighShelf.state = ShelfDesign::makeHighShelf (sampleRate, limitToBand (9000.0f, sampleRate), 0.6f, Db::toGain (-warmth));
}

void TubeStage::updateTubeConstants (float drive, float bias) noexcept
{
    // With drive 0 and bias 0: pre 1, offset 0, makeup 4 and dcReference 0. With drive 2: pre 1.7
    // and makeup 4/1.7·1.05 ≈ 2.47.
    tubePreGain = 1.0f + 0.35f * drive;
    tubeBiasOffset = (0.4f + 0.06f * drive) * (0.5f * bias);
    tubeMakeup = (4.0f / (1.0f + 0.35f * drive)) * (1.0f + 0.025f * drive);
    dcReference = FastTanh::tanh (tubeBiasOffset);
}

void TubeStage::process (juce::dsp::AudioBlock<float> block) noexcept
{
    const juce::dsp::ProcessContextReplacing<float> context (block);
    warmthLowShelf.process (context);
    warmthHighShelf.process (context);

    auto up = oversampler.processSamplesUp (block);
    const auto n = up.getNumSamples();
    for (size_t c = 0; c < up.getNumChannels(); ++c)
        shapeChannel (up.getChannelPointer (c), n);

    // With any channel count other than two, only channel 0 passes the DC blocker.
    if (up.getNumChannels() == 2)
        dcBlocker.processStereo (up.getChannelPointer (0), up.getChannelPointer (1), n);
    else
        dcBlocker.processMono (up.getChannelPointer (0), n);

    oversampler.processSamplesDown (block);
}

void TubeStage::shapeChannel (float* samples, size_t count) noexcept
{
    // Same arithmetic as transfer(), split into passes so the tanh runs vectorised.
    const float pre = tubePreGain, offset = tubeBiasOffset, z = dcReference, makeup = tubeMakeup;
    for (size_t i = 0; i < count; ++i)
        samples[i] = samples[i] * pre * 0.25f + offset;

    FastTanh::process (samples, (int) count);

    // Subtracting tanh(offset) maps silent input to zero output whatever the bias.
    for (size_t i = 0; i < count; ++i)
        samples[i] = (samples[i] - z) * makeup;
}
