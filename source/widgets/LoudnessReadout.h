#pragma once

#include "Widget.h"

#include <functional>
#include <vector>

namespace Kp
{
// What the loudness readout is asked to show. Loudness in LUFS, true peak in dBTP, gain in
// dB; a value that is not finite shows as "--.-".
struct LoudnessFigures
{
    float momentaryLufs, shortTermLufs, integratedLufs;
    float targetLufs;           // the target's loudness goal
    float rangeLu;
    float truePeakDb[2];
    int channels;               // 1 shows one true peak
    float ceilingDb;            // a true peak above it lights red
    float gainDb;               // the master over the original, integrated
    bool comparing = false;     // the output is the level-matched original: the match shows
    float compareMatchDb = 0.0f;   // the original's gain
    bool targetHeld = false;    // KEL AI stopped short of the goal: the goal shows in another colour
    bool targetIsReference = false;   // the goal is a reference song's loudness
};

// The glass readout window of the loudness meter: momentary, short-term and integrated
// loudness with the target's goal beside them, the loudness range, the true-peak maximum and
// the gain of the master. While the level-matched original plays, the lower row shows the
// original's gain and says the meters still measure the master. The plate picture holds the
// glass; this draws the lit figures.
// It repaints only when a shown digit changes, and at most ten times a second; a click asks
// for the integrated values to start again.
class LoudnessReadout : public Widget
{
public:
    explicit LoudnessReadout (Look& look);

    // The newest figures, at the caller's clock in milliseconds.
    void show (const LoudnessFigures& figures, double nowMs);

    // What the window shows now, one figure a line, in the order it reads.
    struct Line { juce::String name, value, unit; };
    std::vector<Line> lines() const;

    bool truePeakOver() const noexcept { return shown.peakOver; }
    bool targetHeld() const noexcept { return shown.targetHeld; }
    // The comparison line as shown, or empty when not comparing.
    juce::String comparisonText() const;

    std::function<void()> onReset;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    static constexpr double minimumRepaintIntervalMs = 100.0;

    // A figure as the window writes it, to one decimal; a sign on gains.
    static juce::String format (float value, bool signedGain);

private:
    struct Texts
    {
        juce::String momentary, shortTerm, integrated, target, range, peakLeft, peakRight, gain, match;
        int channels = 2;
        bool peakOver = false, comparing = false, targetHeld = false, targetIsReference = false;
        bool operator== (const Texts& o) const;
        bool operator!= (const Texts& o) const { return ! (*this == o); }
    };
    static Texts textsFor (const LoudnessFigures& f);

    Texts shown;
    double lastRepaintMs = -1.0e9;
};
}
