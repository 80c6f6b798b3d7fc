#pragma once

// The gain that brings the original to the master's loudness, for a level-matched comparison.
// It follows the difference of their short-term loudness (3 s, K-weighted), which hardly moves
// on a drum hit, through a further 0.3 s smoothing, so it settles about three seconds after a
// change of settings. While either is near silence (below -70 LUFS short-term) the last match
// holds. Limited to ±24 dB.
class LoudnessMatch
{
public:
    static constexpr float silenceLufs = -70.0f;
    static constexpr float limitDb = 24.0f;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // The latest short-term readings, after numSamples more samples.
    void update (float masterShortTermLufs, float originalShortTermLufs, int numSamples) noexcept;

    // The gain for the original, dB.
    float gainDb() const noexcept { return current; }

private:
    static constexpr double smoothingSeconds = 0.3;

    double sampleRate = 48000.0;
    float current = 0.0f;
};
