/*
 * Checks that PolyphaseOversampler reproduces juce::dsp::Oversampling bit for bit. Both are
 * prepared for 512-sample blocks and fed the same noise in random-length blocks. Their upsampled
 * data is compared sample by sample, shaped by the same tanh, then downsampled in place back into
 * each one's own buffer. The two final buffers must differ by exactly zero, so any change in
 * rounding in either path fails the test.
 */
#include "../support/Signals.h"
#include "dsp/PolyphaseOversampler.h"

#include <gtest/gtest.h>

// Must match JUCE's oversampler of the same configuration sample for sample: upsampled
// data, downsampled result, latency, for stereo and mono and across block sizes.
TEST (PolyphaseOversampler, BitIdenticalToJuceOversampling)
{
    for (int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        // Built for two channels on both the stereo and the mono pass; a factor argument of 2
        // means two 2x stages, so the rate goes up by 4.
        juce::dsp::Oversampling<float> juceOversampler (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        PolyphaseOversampler ours;
        juceOversampler.initProcessing (512);
        ours.initProcessing (512);
        // Compared before any audio runs, so the latency must follow from the configuration alone.
        EXPECT_EQ (ours.getLatencyInSamples(), juceOversampler.getLatencyInSamples());

        auto a = Signals::noise (channels, 48000, 1.0f, 121);
        auto b = a;
        // A fixed seed keeps the block sizes the same from run to run.
        std::mt19937 rng (3);
        for (int start = 0; start < a.getNumSamples();)
        {
            // Block length is 1 to 512, cut to what is left, so no block is longer than the size
            // given to initProcessing and the last block ends exactly at sample 48000.
            const int n = juce::jmin (1 + (int) (rng() % 512), a.getNumSamples() - start);
            // The blocks view a and b in place, so processSamplesDown later writes the result
            // straight back into the buffers compared at the end.
            juce::dsp::AudioBlock<float> blockA (a.getArrayOfWritePointers(), (size_t) channels, (size_t) start, (size_t) n);
            juce::dsp::AudioBlock<float> blockB (b.getArrayOfWritePointers(), (size_t) channels, (size_t) start, (size_t) n);

            auto upA = juceOversampler.processSamplesUp (blockA);
            auto upB = ours.processSamplesUp (blockB);
            ASSERT_EQ (upA.getNumSamples(), upB.getNumSamples());
            for (size_t c = 0; c < (size_t) channels; ++c)
                for (size_t i = 0; i < upA.getNumSamples(); ++i)
                {
                    // ASSERT leaves the test at the first mismatch, so one divergence is reported
                    // once instead of at every later sample.
                    ASSERT_EQ (upA.getSample ((int) c, (int) i), upB.getSample ((int) c, (int) i));
                    // A nonlinearity in between, as in the tube stage.
                    upA.setSample ((int) c, (int) i, std::tanh (2.0f * upA.getSample ((int) c, (int) i)));
                    upB.setSample ((int) c, (int) i, std::tanh (2.0f * upB.getSample ((int) c, (int) i)));
                }

            juceOversampler.processSamplesDown (blockA);
            ours.processSamplesDown (blockB);
            start += n;
        }
        EXPECT_EQ (Signals::maxAbsDifference (a, b), 0.0f);
    }
}
