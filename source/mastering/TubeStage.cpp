/*
 * Runs the tube stage on each block. The warmth shelves run first at the base rate. The signal is
 * then upsampled by four, shaped by the biased tanh and DC-blocked at the raised rate, then
 * brought back down in place. prepare must come before process: it sets the rate the shelves are
 * designed at, sizes the oversampler and designs the DC blocker at four times that rate.
 * updateTubeConstants fills the per-block drive and bias constants that shapeChannel reads.
 */
#include "TubeStage.h"
#include "dsp/CpuClones.h"
#include "dsp/Decibels.h"
#include "dsp/FrequencyLimit.h"

namespace
{
    constexpr double dcBlockerHz = 8.0;
    // The DC blocker runs on the upsampled signal, so it is designed at this multiple of the
    // sample rate.
    constexpr int oversamplingFactor = 4;

    using ShelfDesign = juce::dsp::IIR::ArrayCoefficients<double>;

    // Second-order Butterworth high-pass by the bilinear transform, {b0, b1, b2, a0, a1, a2}.
    std::array<double, 6> butterworthHighPass (double cornerHz, double sampleRate) noexcept
    {
        // The prewarped corner: 8 Hz at 4 × 44100 = 176400 Hz gives k ≈ 1.42e-4. That puts the
        // poles very close to 1.
        const double k = std::tan (M_PI * cornerHz / sampleRate);
        const double n = 1.0 / (1.0 + M_SQRT2 * k + k * k);
        // Dividing the whole denominator by 1 + √2·k + k² leaves a0 at 1. Because b0 + b1 + b2 =
        // 0, the filter has a zero at DC.
        return { n, -2.0 * n, n, 1.0, 2.0 * n * (k * k - 1.0), n * (1.0 - M_SQRT2 * k + k * k) };
    }
}

void TubeStage::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    // The shelves get a design at the new rate before any block; 0.5 is the middle of the 0…1
    // warmth range.
    updateWarmth (0.5f);
    warmthDesign.forget();

    // Guards against a zero or negative block size from the host.
    oversampler.initProcessing ((size_t) juce::jmax (1, maximumBlockSize));
    dcBlocker.setCoefficients (butterworthHighPass (dcBlockerHz, oversamplingFactor * sampleRate));
    reset();
}

void TubeStage::reset() noexcept
{
    warmthLowShelf.reset();
    warmthHighShelf.reset();
    oversampler.reset();
    dcBlocker.reset();
}

int TubeStage::getLatencyInSamples() const noexcept
{
    // The oversampler's latency is rounded to whole samples for the host.
    return (int) std::lround (oversampler.getLatencyInSamples());
}

bool TubeStage::updateWarmthIfMoved (float warmth, bool settled) noexcept
{
    if (! warmthDesign.shouldRedesign (warmth, settled))
        return false;

    designWarmth (warmth);
    return true;
}

void TubeStage::updateWarmth (float warmth) noexcept
{
    // The rule's answer is discarded; the call only records this warmth as designed, and the
    // shelves are always redesigned.
    warmthDesign.shouldRedesign (warmth, true);
    designWarmth (warmth);
}

void TubeStage::designWarmth (float warmth) noexcept
{
    // The low shelf lifts by 3 × warmth dB: warmth 0.5 gives +1.5 dB.
    warmthLowShelf.setCoefficients (ShelfDesign::makeLowShelf (sampleRate, limitToBand (140.0f, sampleRate), 0.6, Db::toGain (3.0f * warmth)));
    // The high shelf cuts by warmth dB, a third of the lift: warmth 1 gives +3 dB low and −1 dB
    // high.
    warmthHighShelf.setCoefficients (ShelfDesign::makeHighShelf (sampleRate, limitToBand (9000.0f, sampleRate), 0.6, Db::toGain (-warmth)));
}

void TubeStage::updateTubeConstants (float drive, float bias) noexcept
{
    // With drive 0…10, the pre-gain runs from 1 to 4.5.
    tubePreGain = 1.0f + 0.35f * drive;
    // At drive 10 and bias 1, the offset is (0.4 + 0.6) × 0.5 = 0.5.
    tubeBiasOffset = (0.4f + 0.06f * drive) * (0.5f * bias);
    // At drive 0 the makeup is 4, undoing the 0.25 input scale. At drive 10 it is 4 / 4.5 × 1.25 ≈
    // 1.11.
    tubeMakeup = (4.0f / (1.0f + 0.35f * drive)) * (1.0f + 0.025f * drive);
    // Subtracting tanh(offset) after the shaper makes silence come out as zero despite the bias.
    dcReference = FastTanh::tanh (tubeBiasOffset);
}

void TubeStage::process (StereoView view) noexcept
{
    const auto numSamples = (size_t) view.numSamples;
    processCascade (std::array<DoubleBiquad*, 2> { &warmthLowShelf, &warmthHighShelf }, view);

    float* channels[] = { view.left, view.right };
    // A mono view wraps only the left channel.
    juce::dsp::AudioBlock<float> block (channels, view.isMono() ? 1u : 2u, numSamples);
    auto up = oversampler.processSamplesUp (block);
    const auto n = up.getNumSamples();
    for (size_t c = 0; c < up.getNumChannels(); ++c)
        shapeChannel (up.getChannelPointer (c), n);

    // The bias makes the curve asymmetric, so music gains a DC shift that dcReference alone does
    // not remove; the blocker takes it out at the raised rate.
    if (up.getNumChannels() == 2)
        dcBlocker.processStereo (up.getChannelPointer (0), up.getChannelPointer (1), n);
    else
        dcBlocker.processMono (up.getChannelPointer (0), n);

    // Downsamples into block, which points at the view's own channels, so the result lands in
    // place.
    oversampler.processSamplesDown (block);
}

// The tanh loop runs four doubles at a time where the processor has AVX2.
KELVANE_AVX2_CLONES
void TubeStage::shapeChannel (float* samples, size_t count) noexcept
{
    // Same arithmetic as transfer(), split into passes so the tanh runs vectorised.
    const float pre = tubePreGain, offset = tubeBiasOffset, z = dcReference, makeup = tubeMakeup;
    for (size_t i = 0; i < count; ++i)
        samples[i] = samples[i] * pre * 0.25f + offset;

    FastTanh::process (samples, (int) count);

    for (size_t i = 0; i < count; ++i)
        samples[i] = (samples[i] - z) * makeup;
}
