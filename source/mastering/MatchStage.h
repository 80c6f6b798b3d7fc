#pragma once

#include "MatchEqDesign.h"

#include <array>

// The reference match on the audio: the fitted equaliser on mid and on side. New gains are
// reached gradually (at most 6 dB a second, the coefficients worked out again every 32
// samples), so a new design never clicks. At rest and flat it passes the audio untouched.
// No allocation; the audio thread's.
class MatchStage
{
public:
    static constexpr int updateInterval = 32;
    static constexpr double slewDbPerSecond = 6.0;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;   // state cleared, gains at their targets

    void setTarget (const MatchEqDesign::Gains& mid, const MatchEqDesign::Gains& side) noexcept;
    bool isFlatAndSettled() const noexcept;

    // In place; right may be null (mono: the mid equaliser alone).
    void process (float* left, float* right, int numSamples) noexcept;

private:
    struct Coefficients { double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; };
    struct Lane
    {
        MatchEqDesign::Gains gains {}, target {};
        std::array<Coefficients, MatchEqDesign::sections> coefficients {};
        std::array<double, MatchEqDesign::sections> z1 {}, z2 {};
        bool moving = false;
    };

    void step (Lane& lane) noexcept;   // gains toward the target by one update's worth
    static float run (Lane& lane, float x) noexcept;
    bool flat (const Lane& lane) const noexcept;

    double rate = 48000.0;
    float maximumStepDb = 0.004f;
    int samplesToUpdate = 0;
    Lane mid, side;
};
