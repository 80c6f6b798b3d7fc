/*
 * Checks the reference's channel count, rate and length, then measures each whole section's level,
 * either from the audio or from chooseBy. It refuses a reference with no section above the
 * quietest level. Otherwise it fills a fingerprint: the name is cut to 200 bytes on a UTF-8
 * character boundary, loudness, range and true peak are taken over the whole song, and the mid and
 * side spectra come from the sections near the loudest. Every refusal returns no fingerprint and a
 * reason.
 */
#include "ReferenceAnalysis.h"

#include "SectionSpectra.h"
#include "dsp/Bs1770Meter.h"
#include "dsp/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // A power at or below 1e-20, including zero, gives a floor of -200 dB instead of the log of
    // zero.
    float dB (double power) { return power > 1e-20 ? (float) (10.0 * std::log10 (power)) : -200.0f; }

    void measureLoudness (const float* left, const float* right, int numSamples, double rate, ReferenceFingerprint& f)
    {
        auto meter = std::make_unique<Bs1770Meter>();
        auto truePeak = std::make_unique<TruePeakMeter>();
        meter->prepare (rate);
        constexpr int chunk = 4096;
        for (int start = 0; start < numSamples; start += chunk)
        {
            const int n = std::min (chunk, numSamples - start);
            // Programme 0 gets the song's channels, with a null right channel for mono. Programme
            // 1 is left empty.
            const float* const lanes[Bs1770Meter::programmes][Bs1770Meter::channelsPerProgramme] = {
                { left + start, right != nullptr ? right + start : nullptr }, { nullptr, nullptr } };
            meter->process (lanes, n);
            truePeak->process (left + start, right != nullptr ? right + start : nullptr, n);
        }
        const auto loudness = meter->loudness (0);
        // A non-finite integrated loudness reads as -70 LUFS, and anything lower is raised to -70.
        f.integratedLufs = std::isfinite (loudness.integratedLufs) ? (float) std::max (-70.0, loudness.integratedLufs) : -70.0f;
        f.loudnessRangeLu = (float) std::clamp (loudness.rangeLu, 0.0, 60.0);
        const float peak = std::max (truePeak->peak (0), right != nullptr ? truePeak->peak (1) : 0.0f);
        // The linear peak is converted to dBTP, so a peak of 1.0 gives 0 dBTP. A zero peak gives
        // -70, and the result is held between -70 and 12.
        f.truePeakDbtp = std::clamp (peak > 0.0f ? 20.0f * std::log10 (peak) : -70.0f, -70.0f, 12.0f);
    }

    // Each whole three-second section's RMS level (the channels' mean square, as KEL AI takes it).
    std::vector<float> sectionLevels (const float* left, const float* right, int numSamples, int sectionLength)
    {
        std::vector<float> level;
        // Only whole sections are measured: 10 s at 48 kHz with 144000-sample sections gives
        // three, and the last second is dropped.
        for (int start = 0; start + sectionLength <= numSamples; start += sectionLength)
        {
            double energy = 0.0;
            for (int i = start; i < start + sectionLength; ++i)
                energy += right != nullptr ? 0.5 * ((double) left[i] * left[i] + (double) right[i] * right[i]) : (double) left[i] * left[i];
            level.push_back (dB (energy / sectionLength));
        }
        return level;
    }
}

std::string ReferenceAnalysis::pairingProblem (int referenceChannels, int songChannels)
{
    if (referenceChannels == 1 && songChannels == 2)
        return "The reference is mono and the song stereo: a mono reference has no width to match.";
    return {};
}

ReferenceAnalysis::Outcome ReferenceAnalysis::analyse (const float* const* channels, int numChannels, int numSamples,
                                                        double sampleRate, const std::string& name, const float* const* chooseBy)
{
    if (numChannels < 1 || numChannels > 2)
        return { std::nullopt, "The reference has " + std::to_string (numChannels) + " channels; Kelvane takes mono or stereo." };
    // The negated comparison also refuses a NaN rate.
    if (! (sampleRate >= 8000.0) || numSamples < shortestSeconds * sampleRate)
        return { std::nullopt, "The reference is shorter than 10 seconds: too little to take its balance from." };

    const float* left = channels[0];
    const float* right = numChannels == 2 ? channels[1] : nullptr;
    const int sectionLength = (int) std::lround (sectionSeconds * sampleRate);
    const auto levels = chooseBy == nullptr ? sectionLevels (left, right, numSamples, sectionLength)
                                            : sectionLevels (chooseBy[0], right != nullptr ? chooseBy[1] : nullptr, numSamples, sectionLength);
    // The length check guarantees at least three whole sections, so levels is not empty here.
    const float loudest = *std::max_element (levels.begin(), levels.end());
    // The negated comparison also refuses a NaN level.
    if (! (loudest > SectionSpectra::quietestDb))
        return { std::nullopt, "The reference is silent: no three seconds of it are louder than -45 dBFS RMS." };

    ReferenceFingerprint f;
    f.channels = numChannels;
    f.name = name.substr (0, 200);
    // Walks back over UTF-8 continuation bytes (10xxxxxx) to the lead byte and works out how many
    // bytes that character needs. If fewer remain, the cut is moved to just before the lead byte.
    // For example, a lead byte 0xE2 at index 198 with one continuation byte needs 3 but has 2, so
    // the name is cut to 198 bytes.
    if (name.size() > f.name.size())   // no half a UTF-8 character at the cut
    {
        std::size_t lead = f.name.size();
        while (lead > 0 && ((unsigned char) f.name[lead - 1] & 0xC0) == 0x80)
            --lead;
        if (lead > 0)
        {
            const auto first = (unsigned char) f.name[lead - 1];
            const std::size_t needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (f.name.size() - (lead - 1) < needed)
                f.name.resize (lead - 1);
        }
    }
    measureLoudness (left, right, numSamples, sampleRate, f);

    // The loudest sections' spectra, measured as the song's own are while it is mastered (the
    // quieter ones are left out before their spectra are worked out).
    SectionSpectra spectra;
    // The count of all sections is an upper bound on how many sections will be added.
    spectra.prepare (sampleRate, (int) levels.size());
    std::vector<float> mid ((size_t) sectionLength), side ((size_t) sectionLength);
    for (std::size_t s = 0; s < levels.size(); ++s)
    {
        // Sections more than loudestSpanDb below the loudest are skipped before any spectrum is
        // computed.
        if (levels[s] < loudest - SectionSpectra::loudestSpanDb)
            continue;
        const int start = (int) s * sectionLength;
        for (int i = 0; i < sectionLength; ++i)
        {
            // For mono, r equals l, so mid is the signal itself and the side buffer is not passed
            // on.
            const float l = left[start + i], r = right != nullptr ? right[start + i] : l;
            mid[(size_t) i] = 0.5f * (l + r);
            side[(size_t) i] = 0.5f * (l - r);
        }
        spectra.addSection (mid.data(), right != nullptr ? side.data() : nullptr, sectionLength, levels[s]);
    }
    const auto spectrum = spectra.loudest();
    f.midDb = spectrum.mid;
    f.sideDb = spectrum.side;
    return { f, {} };
}
