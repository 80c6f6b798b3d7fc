#pragma once

#include "StereoView.h"

#include <array>
#include <vector>

// Estimates the true (inter-sample) peak of a stereo signal block by block: each interval
// between two samples is interpolated at four points (the sample and three fractions, a
// 32-tap windowed-sinc polyphase filter), and a parabola through each local maximum of those
// points and its neighbours places the peak between them, which four points alone read up to
// 0.7 dB low on content near the Nyquist frequency.
//
// The estimate for the interval after sample c needs the samples up to c + 16, so it comes out
// `delay` samples late: peaks[i] of a block describes the interval after the block's sample
// i - delay (the highest of both channels).
class TruePeakEstimator
{
public:
    static constexpr int taps = 32;
    static constexpr int delay = taps / 2;

    void prepare (int maximumBlockSize);
    void reset() noexcept;

    // Continues from the given history instead of silence: the `taps` samples before the next
    // block, oldest first, per channel (right may be null for mono).
    void continueFrom (const float* leftHistory, const float* rightHistory) noexcept;

    // numSamples must not exceed the prepared maximum; peaks must have room for paddingAfter
    // more values, which are overwritten with no meaning.
    void process (ConstStereoView block, float* peaks) noexcept;
    static constexpr int paddingAfter = 8;

private:
    struct Channel
    {
        std::vector<float> samples;  // `taps` samples of history, then the block
        std::vector<float> quarters[3];
    };

    void interpolate (Channel& channel, const float* input, int numSamples) noexcept;
    void intervalPeaks (Channel& channel, int numSamples, float* peaks, bool combine) noexcept;

    std::array<Channel, 2> channels;
    int capacity = 0;
};
