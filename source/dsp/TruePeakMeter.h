#pragma once

#include <array>

// The highest true peak of up to two channels since the last reset, after ITU-R BS.1770-4
// Annex 2: the signal is upsampled four times by a 48-tap polyphase low-pass (12 taps a
// phase) and the largest magnitude of the upsampled samples is kept. The filter's cutoff is
// the input's Nyquist frequency, so its first phase is the input itself and the reading is
// never below the sample peak. Like every 4x meter it may read a little low on content very
// near the Nyquist frequency (the standard allows it).
class TruePeakMeter
{
public:
    static constexpr int channels = 2;
    static constexpr int phases = 4;
    static constexpr int tapsPerPhase = 12;

    TruePeakMeter() noexcept;

    void clear() noexcept;   // history and peaks
    void resetPeaks() noexcept;

    // Channel 1 may be null (mono).
    void process (const float* left, const float* right, int numSamples) noexcept;

    // Linear; 0 until something non-zero was heard.
    float peak (int channel) const noexcept;

private:
    void run (int channel, const float* input, int numSamples) noexcept;

    // coefficients[k][p]: tap k of phase p, phases side by side so one pass over the taps
    // makes all four upsampled points.
    alignas (16) std::array<std::array<float, phases>, tapsPerPhase> coefficients {};
    // Each channel's last tapsPerPhase samples, written twice so a window is always contiguous.
    std::array<std::array<float, 2 * tapsPerPhase>, channels> history {};
    std::array<int, channels> writePosition {};
    std::array<std::array<float, phases>, channels> peaks {};
};
