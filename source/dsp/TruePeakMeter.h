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
    // The maximum starts again with the waveform from the next sample on: the points the
    // interpolator completes just after a reset but which lie before it are not counted.
    void resetPeaks() noexcept;

    // Channel 1 may be null (mono).
    void process (const float* left, const float* right, int numSamples) noexcept;

    // Linear; 0 until something non-zero was heard.
    float peak (int channel) const noexcept;

    static constexpr int lanes = 8;   // running maxima kept side by side, so the loop vectorises

private:
    static constexpr int chunk = 128;

    void run (int channel, const float* input, int numSamples) noexcept;

    // coefficients[p][k]: tap k (the sample k steps back) of phase p. Phase 0 is the sample
    // itself and is not filtered.
    using Table = std::array<std::array<float, tapsPerPhase>, phases>;
    static Table coefficientTable() noexcept;
    Table coefficients {};
    // Per channel: the last tapsPerPhase - 1 samples, then room for a chunk of new ones.
    std::array<std::array<float, tapsPerPhase - 1 + chunk>, channels> line {};
    std::array<std::array<float, lanes>, channels> peaks {};
    // Per channel: samples still to come whose points lie before the last reset.
    std::array<int, channels> beforeReset {};
};
