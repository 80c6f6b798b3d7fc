#pragma once

#include <array>

#include "dsp/LinkwitzRileySplit.h"
#include "dsp/RedesignRule.h"
#include "dsp/StereoView.h"

#include <juce_dsp/juce_dsp.h>

// Hiss reduction: a 6.5 kHz Linkwitz-Riley split with a downward expander (1:2 below its
// threshold, never deeper than the floor gain) on the top band, then a gentle 10 kHz shelf
// cut of up to 1 dB. With the expander at unity the bands sum to an all-pass.
class DeHiss
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    // Redesigns the shelf by the redesign rule: when the amount (0…1) moved by more than
    // 0.002, or settled elsewhere.
    void updateShelfIfMoved (float amount, bool settled = false) noexcept;

    struct Settings
    {
        float amount;       // 0…1
        bool automatic;     // the analysis' values are applied
        float noiseFloor;   // measured hiss level, linear; 1 while not measured
    };

    // In place; at most the prepared number of samples.
    void process (StereoView block, const Settings& settings) noexcept;

private:
    using Shelf = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    void designShelf (float amount) noexcept;

    double sampleRate = 44100.0;
    RedesignRule shelfDesign;
    LinkwitzRileySplit split;
    Shelf shelf;
    juce::AudioBuffer<float> topBand;
    std::array<float, 2> envelope {};
    float attack = 0.0f, release = 0.0f;
};
