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
    static constexpr int longestStretch = 256;   // samples run at once while the gains are at rest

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
    static bool idle (const Lane& lane, int section) noexcept;
    struct Cascade;
    static void load (const Lane& lane, Cascade& cascade) noexcept;
    static void store (const Cascade& cascade, Lane& lane) noexcept;
    struct PairCascade;
    static void load (const Lane& a, const Lane& b, PairCascade& cascade) noexcept;
    static void store (const PairCascade& cascade, Lane& a, Lane& b) noexcept;
    // Two doubles in one vector register: the compiler's vector type (SSE2 or NEON).
    using DoublePair = double __attribute__ ((vector_size (2 * sizeof (double))));
    bool flat (const Lane& lane) const noexcept;

    double rate = 48000.0;
    float maximumStepDb = 0.004f;
    int samplesToUpdate = 0;
    Lane mid, side;
};
