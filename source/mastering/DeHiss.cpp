/*
 * Hiss reduction in place. prepare sets the split cutoff and the envelope coefficients, designs
 * and sizes the shelf, sizes the top-band scratch buffer and resets the state. process runs the
 * split and expander per sample, adding the top band back with its gain, then runs the shelf over
 * the whole block. updateShelfIfMoved, called between blocks, overwrites the shelf's coefficients
 * only when the redesign rule asks.
 */
#include "DeHiss.h"
#include "dsp/OnePole.h"
#include "dsp/Decibels.h"
#include "dsp/FrequencyLimit.h"

void DeHiss::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    const auto block = juce::jmax (1, maximumBlockSize);
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) block, 2 };

    split.setCutoff (limitToBand (6500.0f, sampleRate), sampleRate);

    // Designed once before prepare so audio-thread redesigns only overwrite coefficients.
    designShelf (0.0f);
    shelf.prepare (spec);
    shelfDesign.forget();

    // Two channels of the prepared block size. process writes numSamples into it, so a block must
    // not exceed maximumBlockSize.
    topBand.setSize (2, block, false, false, true);
    // One-pole coefficients for a 5 ms attack and a 200 ms release on the top-band envelope.
    attack = onePoleCoefficient (0.005, sampleRate);
    release = onePoleCoefficient (0.2, sampleRate);
    reset();
}

void DeHiss::reset() noexcept
{
    split.reset();
    shelf.reset();
    envelope = { 0.0f, 0.0f };
}

void DeHiss::designShelf (float amount) noexcept
{
    *shelf.state = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (
        sampleRate, limitToBand (10000.0f, sampleRate), 0.7f, Db::toGain (-amount));
}

void DeHiss::updateShelfIfMoved (float amount, bool settled) noexcept
{
    if (shelfDesign.shouldRedesign (amount, settled))
        designShelf (amount);
}

void DeHiss::process (StereoView block, const Settings& s) noexcept
{
    // Amount 1 floors the expansion at -9 dB; amount 0 gives a floor of 0 dB, so no reduction at
    // all.
    const float floorGain = Db::toGain (-9.0f * s.amount);
    // The manual threshold runs from -66 dBFS at amount 0 to -54 dBFS at amount 1.
    const float manualThreshold = Db::toGain (12.0f * s.amount - 66.0f);
    // In automatic mode nothing is expanded until a floor has been measured (noiseFloor below
    // 0.999). Once measured, the threshold sits at twice the floor, about 6 dB above it.
    const bool measured = s.automatic && s.noiseFloor < 0.999f;
    const float threshold = s.automatic ? 2.0f * s.noiseFloor : manualThreshold;
    const bool expand = ! s.automatic || measured;

    // The expander on one sample of one channel: split, follow the top band, lower it.
    const auto expandSample = [&] (int c, float& x, float& top) {
        // x is overwritten with the lower band and top receives the upper band. Adding top back
        // with g = 1 restores the split's full sum.
        split.process (c, x, x, top);
        auto& env = envelope[(size_t) c];
        const float a = std::abs (top);
        env = a > env ? (1.0f - attack) * a + attack * env : (1.0f - release) * a + release * env;
        // Gain is proportional to how far the envelope is below threshold. For example, env 5e-4
        // under threshold 1e-3 gives g = 0.5 (-6 dB), never below floorGain.
        const float g = expand && env < threshold ? std::max (floorGain, env / threshold) : 1.0f;
        x += g * top;
    };

    const int numSamples = block.numSamples;
    if (! block.isMono())
    {
        // Both channels in one loop: two independent recursions keep the pipeline busy.
        float* l = block.left;
        float* r = block.right;
        float* topL = topBand.getWritePointer (0);
        float* topR = topBand.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            expandSample (0, l[i], topL[i]);
            expandSample (1, r[i], topR[i]);
        }
    }
    else
    {
        float* x = block.left;
        float* top = topBand.getWritePointer (0);
        for (int i = 0; i < numSamples; ++i)
            expandSample (0, x[i], top[i]);
    }

    float* channels[] = { block.left, block.right };
    // The shelf sees one channel for a mono view and two otherwise, matching the two-channel
    // prepare.
    juce::dsp::AudioBlock<float> shelfBlock (channels, block.isMono() ? 1u : 2u, (size_t) numSamples);
    shelf.process (juce::dsp::ProcessContextReplacing<float> (shelfBlock));
}
