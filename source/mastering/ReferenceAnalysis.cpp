#include "ReferenceAnalysis.h"

#include "dsp/BandSpectrum.h"
#include "dsp/Bs1770Meter.h"
#include "dsp/TruePeakMeter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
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
            const float* const lanes[Bs1770Meter::programmes][Bs1770Meter::channelsPerProgramme] = {
                { left + start, right != nullptr ? right + start : nullptr }, { nullptr, nullptr } };
            meter->process (lanes, n);
            truePeak->process (left + start, right != nullptr ? right + start : nullptr, n);
        }
        const auto loudness = meter->loudness (0);
        f.integratedLufs = std::isfinite (loudness.integratedLufs) ? (float) std::max (-70.0, loudness.integratedLufs) : -70.0f;
        f.loudnessRangeLu = (float) std::clamp (loudness.rangeLu, 0.0, 60.0);
        const float peak = std::max (truePeak->peak (0), right != nullptr ? truePeak->peak (1) : 0.0f);
        f.truePeakDbtp = std::clamp (peak > 0.0f ? 20.0f * std::log10 (peak) : -70.0f, -70.0f, 12.0f);
    }

    // Whether each three-second section is one of the loudest; empty when none is loud enough.
    std::vector<bool> loudestSections (const float* left, const float* right, int numSamples, int sectionLength)
    {
        std::vector<float> level;
        for (int start = 0; start + sectionLength <= numSamples; start += sectionLength)
        {
            double energy = 0.0;
            for (int i = start; i < start + sectionLength; ++i)
                energy += right != nullptr ? 0.5 * ((double) left[i] * left[i] + (double) right[i] * right[i]) : (double) left[i] * left[i];
            level.push_back (dB (energy / sectionLength));
        }
        const float loudest = level.empty() ? -200.0f : *std::max_element (level.begin(), level.end());
        if (! (loudest > ReferenceAnalysis::quietestSectionDb))
            return {};
        std::vector<bool> chosen;
        for (float l : level)
            chosen.push_back (l > ReferenceAnalysis::quietestSectionDb && l >= loudest - ReferenceAnalysis::loudestSpanDb);
        return chosen;
    }
}

ReferenceAnalysis::Outcome ReferenceAnalysis::analyse (const float* const* channels, int numChannels, int numSamples,
                                                        double sampleRate, const std::string& name)
{
    if (numChannels < 1 || numChannels > 2)
        return { std::nullopt, "The reference has " + std::to_string (numChannels) + " channels; Kelvane takes mono or stereo." };
    if (! (sampleRate >= 8000.0) || numSamples < shortestSeconds * sampleRate)
        return { std::nullopt, "The reference is shorter than 10 seconds: too little to take its balance from." };

    const float* left = channels[0];
    const float* right = numChannels == 2 ? channels[1] : nullptr;
    const int sectionLength = (int) std::lround (sectionSeconds * sampleRate);
    const auto chosen = loudestSections (left, right, numSamples, sectionLength);
    if (chosen.empty())
        return { std::nullopt, "The reference is silent: no three seconds of it are louder than -45 dBFS RMS." };

    ReferenceFingerprint f;
    f.channels = numChannels;
    f.name = name.substr (0, 200);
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

    // Frames half overlapping, each counted when its centre lies in one of the loudest sections.
    BandSpectrum mid, side;
    mid.prepare (sampleRate);
    side.prepare (sampleRate);
    const int length = mid.frameLength(), hop = length / 2;
    std::vector<float> midFrame ((size_t) length), sideFrame ((size_t) length);
    const auto addFrameAt = [&] (int start) {
        for (int i = 0; i < length; ++i)
        {
            const float l = left[start + i], r = right != nullptr ? right[start + i] : l;
            midFrame[(size_t) i] = 0.5f * (l + r);
            sideFrame[(size_t) i] = 0.5f * (l - r);
        }
        mid.addFrame (midFrame.data());
        if (right != nullptr)
            side.addFrame (sideFrame.data());
    };
    int loudestCentre = -1;
    for (std::size_t s = 0; s < chosen.size(); ++s)
        if (chosen[s] && loudestCentre < 0)
            loudestCentre = (int) s * sectionLength + sectionLength / 2;
    for (int start = 0; start + length <= numSamples; start += hop)
    {
        const auto section = (std::size_t) ((start + length / 2) / sectionLength);
        if (section < chosen.size() && chosen[section])
            addFrameAt (start);
    }
    if (mid.frames() == 0)   // the loudest sections lie where no whole frame centres: the nearest one
        addFrameAt (std::clamp (loudestCentre - length / 2, 0, numSamples - length));

    f.midDb = mid.levelsDb();
    if (right != nullptr)
        f.sideDb = side.levelsDb();
    else
        f.sideDb.fill (ReferenceFingerprint::emptyBandDb);
    return { f, {} };
}
