#pragma once

// Gentle stereo-linked bus compressor with a 4 dB soft knee, detecting the mean square of
// the first and last channel.
class GlueCompressor
{
public:
    void prepare (double sampleRate) noexcept;
    void setThresholdAndRatio (float thresholdDb, float ratio) noexcept;

    // In place; first == last for mono. Returns the block's gain reduction in dB (<= 0).
    float process (float* first, float* last, int numSamples) noexcept;
};
