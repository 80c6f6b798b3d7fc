#pragma once

#include <array>

// One release target: its tone curve, glue settings, trim, peak and loudness goals.
struct TargetMode
{
    const char* name;
    float lowCutHz;
    float lowShelfDb;
    float peakHz;
    float peakDb;
    float peakQ;
    float highShelfDb;
    float glueThresholdDb;
    float glueRatio;
    float trimDb;
    float peakTargetDb;       // the limiter ceiling sits 0.5 dB below
    bool monoBass;            // sum everything below 120 Hz to mono (stereo only)
    float loudnessTargetLufs;
    // How much loudness KEL AI may let the limiter take from the loudest section to reach the
    // goal, LU: more where loudness is the point (club, social media), little for vinyl, whose
    // cutting wants transients kept.
    float limitingBudgetLu;
};

inline constexpr int numTargetModes = 6;

// Indexed by the `mode` parameter: CD, Instagram, Radio, Vinyl, Club, Streaming.
inline constexpr std::array<TargetMode, numTargetModes> targetModeTable { {
    { "CD",        20.0f,  0.0f, 3000.0f, 0.0f, 1.0f,  0.0f, -10.0f, 1.3f, 3.0f, -0.3f, false, -10.5f, 4.0f },
    { "INSTAGRAM", 70.0f, -2.0f, 2500.0f, 2.5f, 0.8f,  1.5f, -12.0f, 1.5f, 4.5f, -1.0f, true,   -9.5f, 5.0f },
    { "RADIO",     45.0f,  1.0f, 1800.0f, 2.0f, 0.9f, -1.0f, -12.0f, 2.0f, 4.0f, -1.0f, true,  -10.5f, 4.0f },
    { "VINYL",     30.0f,  2.0f,  800.0f, 0.5f, 1.0f, -3.0f, -10.0f, 1.3f, 1.5f, -0.5f, true,  -13.0f, 2.0f },
    { "CLUB",      25.0f,  3.0f, 4500.0f, 1.0f, 1.0f,  1.0f, -11.0f, 1.5f, 5.0f, -0.3f, true,   -9.0f, 5.0f },
    { "STREAMING", 25.0f,  0.0f, 3000.0f, 0.0f, 1.0f,  0.5f, -10.0f, 1.3f, 0.0f, -1.0f, false, -14.0f, 3.0f },
} };

// The mode index a raw `mode` parameter value selects, kept inside the table.
inline int targetModeIndexFor (float rawValue) noexcept
{
    const auto index = (int) rawValue;
    return index < 0 ? 0 : (index >= numTargetModes ? numTargetModes - 1 : index);
}
