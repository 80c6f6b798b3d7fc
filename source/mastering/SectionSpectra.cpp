/*
 * Collects mid and side band spectra for the loudest three-second sections of a song and averages
 * them. addSection drops sections that are too quiet or already out of the loudest span. When the
 * list is full, it first evicts sections that fell out of the span, then measures the window with
 * half-overlapping frames. loudest filters the sections again against the current maximum and
 * averages their power per band. prepare must run first, because it sizes the frame buffer and the
 * capacity.
 */
#include "SectionSpectra.h"

#include <algorithm>
#include <cmath>

void SectionSpectra::prepare (double sampleRate, int maximumSections)
{
    midSpectrum.prepare (sampleRate);
    sideSpectrum.prepare (sampleRate);
    capacity = (std::size_t) std::max (1, maximumSections);
    sections.clear();
    // Reserving the capacity means push_back never allocates after prepare.
    sections.reserve (capacity);
    padded.assign ((std::size_t) midSpectrum.frameLength(), 0.0f);
    clear();
}

void SectionSpectra::clear() noexcept
{
    sections.clear();
    loudestDb = -200.0f;
}

void SectionSpectra::addSection (const float* mid, const float* side, int numSamples, float levelDb)
{
    // The negated comparison also refuses a NaN level. For example, if the loudest is -10 dB, a
    // section at -12 dB is below -11.5 dB and is skipped.
    if (! (levelDb > quietestDb) || levelDb < loudestDb - loudestSpanDb)
        return;   // can never be among the loudest: the loudest only grows
    loudestDb = std::max (loudestDb, levelDb);

    // Sections that fell out of the span make room first.
    if (sections.size() == capacity)
        sections.erase (std::remove_if (sections.begin(), sections.end(),
                                        [this] (const Section& s) { return s.levelDb < loudestDb - loudestSpanDb; }),
                        sections.end());
    // If nothing could be evicted, the new section is dropped.
    if (sections.size() == capacity)
        return;

    // Frames half overlapping from the window's start; a window shorter than a frame gives one
    // frame of what there is (zero padded).
    const int length = midSpectrum.frameLength(), hop = length / 2;
    // The spectra are cleared before this window's frames are added.
    midSpectrum.clear();
    sideSpectrum.clear();
    const auto addFrame = [&] (BandSpectrum& spectrum, const float* samples, int start) {
        if (start + length <= numSamples)
        {
            spectrum.addFrame (samples + start);
            return;
        }
        std::fill (padded.begin(), padded.end(), 0.0f);
        // Only the numSamples - start samples that remain are copied; the rest of the frame stays
        // zero.
        std::copy (samples + start, samples + numSamples, padded.begin());
        spectrum.addFrame (padded.data());
    };
    // For example, with a frame of 1000 samples and a window of 2600, frames start at 0, 500, 1000
    // and 1500. A frame at 2000 would not fit, so the last 600 samples are left out.
    for (int start = 0; start == 0 || start + length <= numSamples; start += hop)
    {
        addFrame (midSpectrum, mid, start);
        if (side != nullptr)
            addFrame (sideSpectrum, side, start);
    }

    Section s { levelDb, midSpectrum.levelsDb(), {} };
    if (side != nullptr)
        s.sideDb = sideSpectrum.levelsDb();
    else
        s.sideDb.fill (BandSpectrum::emptyDb);
    sections.push_back (s);
}

SectionSpectra::Levels SectionSpectra::loudest() const
{
    std::array<double, ThirdOctaveBands::count> mid {}, side {};
    int counted = 0;
    for (const auto& s : sections)
    {
        // Sections stored before the loudest level rose can now fall outside the span, so they are
        // skipped here.
        if (s.levelDb < loudestDb - loudestSpanDb)
            continue;
        for (int b = 0; b < ThirdOctaveBands::count; ++b)
        {
            // The average is of power, not of dB. For example, bands at -20 and -10 dB average to
            // 0.055, which is -12.6 dB.
            mid[(size_t) b] += std::pow (10.0, s.midDb[(size_t) b] / 10.0);
            side[(size_t) b] += std::pow (10.0, s.sideDb[(size_t) b] / 10.0);
        }
        ++counted;
    }
    Levels levels;
    for (int b = 0; b < ThirdOctaveBands::count; ++b)
    {
        const auto dB = [counted] (double power) {
            const double mean = counted > 0 ? power / counted : 0.0;
            // With no sections counted, or only empty bands (whose power is 1e-20), the result is
            // emptyDb.
            return mean > 1e-20 ? (float) (10.0 * std::log10 (mean)) : BandSpectrum::emptyDb;
        };
        levels.mid[(size_t) b] = dB (mid[(size_t) b]);
        levels.side[(size_t) b] = dB (side[(size_t) b]);
    }
    return levels;
}
