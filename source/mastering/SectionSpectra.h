#pragma once

#include "MatchCurve.h"
#include "dsp/BandSpectrum.h"

#include <vector>

// The mid and side spectra of a song's loudest sections, as KEL AI takes them: three-second
// windows, of which those within 1.5 dB of the loudest (and over -45 dBFS RMS) count. Each
// window is measured once, when it ends, and only if it could still be among the loudest; the
// reference and the song being mastered are measured alike, so their difference is the song's.
// Allocates in prepare only; the FFTs make it work for a thread beside the audio.
class SectionSpectra
{
public:
    static constexpr float loudestSpanDb = 1.5f, quietestDb = -45.0f;

    void prepare (double sampleRate, int maximumSections);
    void clear() noexcept;

    // One window of mid and side (side null for mono), and its RMS level in dBFS (the mean
    // square of the channels, as KEL AI measures it).
    void addSection (const float* mid, const float* side, int numSamples, float levelDb);

    bool isEmpty() const noexcept { return loudestDb <= quietestDb; }
    float loudestLevelDb() const noexcept { return loudestDb; }

    struct Levels { MatchCurve::Bands mid, side; };
    // Mean band levels (dB, BandSpectrum's scale) over the loudest sections.
    Levels loudest() const;

private:
    struct Section
    {
        float levelDb;
        MatchCurve::Bands midDb, sideDb;
    };
    BandSpectrum midSpectrum, sideSpectrum;
    std::vector<Section> sections;
    std::vector<float> padded;
    std::size_t capacity = 0;
    float loudestDb = -200.0f;
};
