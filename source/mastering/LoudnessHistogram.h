#pragma once

// Integrated loudness after BS.1770 (K-weighting, 400 ms blocks, absolute gate at -70 LUFS,
// relative gate 10 LU down), kept as a 0.5 dB histogram so any length of audio costs the
// same memory. Also keeps the highest sample peak of the current analysis window.
class LoudnessHistogram
{
public:
    void prepare (double sampleRate);
    void clear() noexcept;                 // histogram, block accumulator and window peak
    void process (const float* first, const float* last, int numSamples) noexcept;

    float integratedLoudness() const noexcept;
    double getWindowOutputPeak() const noexcept { return windowOutputPeak; }
    void clearWindowOutputPeak() noexcept { windowOutputPeak = 0.0; }

private:
    double windowOutputPeak = 0.0;
};
