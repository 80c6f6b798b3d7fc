#pragma once

#include "dsp/StereoView.h"
#include "dsp/TruePeakEstimator.h"

#include <cstdint>
#include <vector>

// Stereo-linked sample-peak limiter with a fixed look-ahead L: the gain ramps down in a
// straight line over the L samples before each peak, holds, then releases with 35 ms after
// short overs and 150 ms after long ones; a final clamp holds the ceiling. The L-sample delay
// stays in the path when the limiter is switched off, so the latency never changes.
//
// With true-peak detection on, the detector reads the inter-sample peak estimate of the
// look-ahead input instead of the samples, and holds the estimate 0.25 dB under the ceiling:
// the allowance for meters, whose shorter interpolation filters let images through and read
// material with strong content near the Nyquist frequency up to about 0.25 dB higher than the
// estimate (libebur128 on dense limited noise and on the demo song's crackle). The estimate arrives
// 16 samples late and must reach the 16 samples on either side of its interval, so the ramp is
// 31 samples shorter; the look-ahead, and with it the latency, stays the same.
class LookaheadLimiter
{
public:
    // max(8, floor(0.003 × rate)) samples: 132 at 44.1 kHz, 144 at 48 kHz.
    static int lookaheadFor (double sampleRate) noexcept
    {
        const auto samples = static_cast<int> (0.003 * sampleRate);
        return samples > 8 ? samples : 8;
    }

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    int getLookahead() const noexcept { return lookahead; }

    void setCeiling (float linearCeiling) noexcept { ceiling = linearCeiling; }
    float getCeiling() const noexcept { return ceiling; }
    // Fades in or out over 20 ms; set before prepare or reset to start in that state.
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    // Takes effect with the next block.
    void setTruePeak (bool shouldDetectTruePeaks) noexcept { truePeak = shouldDetectTruePeaks; }

    // The true-peak ceiling's margin under the sample-peak ceiling, as a gain.
    static constexpr float truePeakAllowance = 0.97162795f;   // -0.25 dB

    // In place.
    void process (StereoView block) noexcept;

    // The sum of the gains applied since the last call, one per sample: how hard it limited.
    double takeGainSum() noexcept { const double sum = gainSum; gainSum = 0.0; return sum; }

private:
    template <bool detectTruePeaks>
    void processSamples (StereoView block, const float* truePeaks) noexcept;
    void startTruePeaks() noexcept;

    float ceiling = 1.0f;
    int lookahead = 8;

    std::vector<float> delayFirst, delayLast;
    int writeIndex = 0;

    struct Entry { float value; std::int64_t sampleNumber; };
    std::vector<Entry> queue;
    int queueHead = 0, queueTail = 0;  // tail is one past the newest entry

    std::int64_t sampleCounter = 0;
    float smoothedGain = 1.0f;
    float slowRelease = 0.0f, fastRelease = 0.0f, release = 0.0f;
    int overRun = 0, longOverThreshold = 1;

    std::vector<float> rampWindow;
    int rampIndex = 0;
    float rampSum = 0.0f;

    bool enabled = true;
    float fade = 1.0f, fadeStep = 0.0f;

    double gainSum = 0.0;

    bool truePeak = false, truePeakRunning = false;
    TruePeakEstimator estimator;
    std::vector<float> truePeaks;
    int blockCapacity = 1;
    int shortRamp = 1, shortRampIndex = 0;   // the true-peak ramp: the newest shortRamp entries of the window
    float shortRampSum = 1.0f;
};
