#pragma once

#include "RenderReport.h"
#include "RenderTrace.h"

#include <juce_graphics/juce_graphics.h>

// The picture of a master, drawn with JUCE's graphics (no display needed) in the faceplate's
// typefaces and colours: a header with the report's figures and KEL AI's decisions in words;
// short-term loudness of input and output over time with the target's loudness and the
// sections KEL AI took as the loudest; the glue's and the limiter's gain reduction; and the
// average spectrum of input and output with their difference.
namespace MasterPlot
{
    constexpr int width = 1600, height = 1000;

    // Where each panel's data area lies on the page, and how values map into it.
    struct Layout
    {
        juce::Rectangle<float> loudness, reduction, spectrum, difference;
        double seconds = 1.0;                       // the time axis's length
        float loudnessTop = 0.0f, loudnessBottom = -40.0f;
        float reductionBottom = -12.0f;
        float spectrumTop = 0.0f, spectrumBottom = -90.0f;
        float differenceRange = 12.0f;              // ± dB

        float timeX (const juce::Rectangle<float>& panel, double t) const;
        float loudnessY (float lufs) const;
        float reductionY (float db) const;
        float frequencyX (const juce::Rectangle<float>& panel, double hz) const;
    };

    Layout layoutFor (const RenderTrace& trace);
    juce::Image draw (const RenderReport& report, const RenderTrace& trace, const juce::String& title);

    // "m:ss".
    juce::String minutesSeconds (double seconds);

    // Writes the PNG beside the target and moves it into place; empty, or what went wrong.
    juce::String write (const juce::Image& image, const juce::File& target);

    // The album page: each song's integrated loudness, range and true peak side by side.
    struct AlbumSong { juce::String name; double integratedLufs, rangeLu, truePeakDbtp; };
    juce::Image drawAlbum (const std::vector<AlbumSong>& songs, double targetLufs, const juce::String& title);
}
