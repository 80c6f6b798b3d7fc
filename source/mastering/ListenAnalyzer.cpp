/*
 * Audio-thread analysis of the input. prepare, then per block: firstMusicSample and hearMusic
 * while awaiting music, then measure and finishBlock. Each finished window with at least a second
 * heard goes to decide. decide updates the loudest level, the crest median and the automatic
 * settings, then decideTrim moves the trim from the loudness forecast. relisten clears everything
 * for a new pass, and settle sets the final trim once the song has been heard.
 */
#include "ListenAnalyzer.h"
#include "dsp/OnePole.h"
#include "LoudnessLoop.h"
#include "TargetMode.h"
#include "dsp/Decibels.h"
#include "dsp/FrequencyLimit.h"

#include <algorithm>

namespace
{
    float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }
    constexpr float maximumRisePerDecisionDb = 2.0f;
}

void ListenAnalyzer::prepare (double newSampleRate, int newWindowLength)
{
    sampleRate = newSampleRate;
    windowLength = std::max (1, newWindowLength);
    awaitingMusic = true;
    hissFilter.setCoefficients (*juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, limitToBand (7000.0f, sampleRate)));
    hissFilter.reset();
    hissEnvelope = levelEnvelope = 0.0f;
    envelopeRelease = onePoleCoefficient (0.05, sampleRate);
    // Per-sample multiplier that lets the noise floor rise by at most 10 dB a second while
    // following falls at once.
    floorRise = (float) std::pow (10.0, 0.5 / sampleRate);
    // A quarter second for the envelopes to climb from zero. At 48 kHz that is 12001 samples.
    samplesUntilSettled = (int) (0.25 * sampleRate) + 1;
    clearWindow();

    // A finished result keeps its noise floor across a re-prepare.
    if (! result.isRemastered())
        noiseFloor = 1.0f;
}

void ListenAnalyzer::clearWindow() noexcept
{
    windowSamples = 0;
    windowPeak = windowEnergy = windowHeard = 0.0;
}

int ListenAnalyzer::firstMusicSample (ConstStereoView block) noexcept
{
    constexpr float threshold = 3.1622777e-5f;   // -90 dBFS
    const float* first = block.left;
    const float* last = block.last();
    for (int i = 0; i < block.numSamples; ++i)
        if (std::abs (first[i]) >= threshold || std::abs (last[i]) >= threshold)
            return i;
    // A block with no sample at that level returns its length, meaning all of it is still silence.
    return block.numSamples;
}

void ListenAnalyzer::relisten (LoudnessLoop& loudness) noexcept
{
    clearWindow();
    loudestLevel = -200.0f;
    noiseFloor = 1.0f;
    crestCount = 0;
    quietSum = quietMax = 0.0;
    quietCount = 0;
    // The loudness history is cleared with the analysis, so the forecast starts over with the
    // windows.
    loudness.clear();
    awaitingMusic = true;
    result.state = ListenState::Listening;
}

void ListenAnalyzer::measure (ConstStereoView block) noexcept
{
    const float* first = block.left;
    const float* last = block.last();
    const int numSamples = block.numSamples;
    windowHeard += numSamples;
    // Quiet passages are those at least 18 dB under the loudest window so far. Before any loudest
    // window, haveLoudest keeps the quiet tracking off.
    const float quietCeiling = Db::toGain (loudestLevel - 18.0f);
    const bool haveLoudest = loudestLevel > -100.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float f = first[i], l = last[i];
        windowPeak = std::max ({ windowPeak, (double) std::abs (f), (double) std::abs (l) });
        windowEnergy += 0.5 * ((double) f * f + (double) l * l);

        const float mid = 0.5f * (f + l);
        const float a = std::abs (hissFilter.process (mid));
        // Rises jump a fixed fifth of the way per sample; falls use the 50 ms release.
        hissEnvelope = a > hissEnvelope ? hissEnvelope + 0.2f * (a - hissEnvelope)
                                        : (1.0f - envelopeRelease) * a + envelopeRelease * hissEnvelope;
        const float b = std::abs (mid);
        levelEnvelope = b > levelEnvelope ? levelEnvelope + 0.2f * (b - levelEnvelope)
                                          : (1.0f - envelopeRelease) * b + envelopeRelease * levelEnvelope;

        if (samplesUntilSettled > 0)
            --samplesUntilSettled;

        const bool quiet = haveLoudest && samplesUntilSettled == 0 && levelEnvelope > 1.8e-4f
                           && hissEnvelope > 1e-5f && levelEnvelope < quietCeiling;
        if (quiet)
        {
            // The first quiet sample takes the hiss envelope directly. After that the floor falls
            // at once and rises by at most floorRise a sample, never below 1e-6.
            noiseFloor = noiseFloor >= 0.999f ? hissEnvelope
                                              : std::max (1e-6f, std::min (hissEnvelope, noiseFloor * floorRise));
            quietSum += hissEnvelope;
            quietMax = std::max (quietMax, (double) hissEnvelope);
            if (quietCount < INT_MAX)
                ++quietCount;
        }
    }
}

bool ListenAnalyzer::finishBlock (int numSamples, LoudnessLoop& loudness, const TargetMode& mode) noexcept
{
    windowSamples += numSamples;
    if (windowSamples < windowLength)
        return false;

    // A window with under a second actually measured reports -200 dBFS.
    lastWindowLevel = windowHeard >= sampleRate ? Db::fromGain (std::sqrt (windowEnergy / windowHeard)) : -200.0f;
    decide (loudness, mode);
    clearWindow();
    return true;
}

void ListenAnalyzer::decide (LoudnessLoop& loudness, const TargetMode& mode) noexcept
{
    // A window mostly skipped (damaged input) says too little to decide on.
    if (windowHeard < sampleRate)
        return;
    const double rms = std::sqrt (windowEnergy / windowHeard);
    const float level = Db::fromGain (rms);
    const bool remastered = result.isRemastered();

    // A window counts as loudest only above -45 dBFS and, once a result exists, within 1.5 dB of
    // the loudest. For example, with loudest -12, -13 counts and -14 does not.
    if (! (level > -45.0f && (! remastered || level > loudestLevel - 1.5f)))
    {
        // Quieter music still counts toward the song's loudness.
        if (remastered)
            decideTrim (loudness, mode, false);
        return;
    }

    loudestLevel = std::max (loudestLevel, level);

    // Median crest of the last nine qualifying windows. With four so far, n / 2 picks sorted[2],
    // the upper middle value.
    crestRing[(size_t) (crestCount % 9)] = Db::fromGain (windowPeak / std::max (1e-9, rms));
    ++crestCount;
    const int n = std::min (crestCount, 9);
    std::array<float, 9> sorted = crestRing;
    std::sort (sorted.begin(), sorted.begin() + n);
    const float crestDb = sorted[(size_t) (n / 2)];

    // Hiss relative to the loudest level; -100 dB while no floor has been measured.
    const float hissDb = noiseFloor < 0.999f ? Db::fromGain ((double) (noiseFloor / Db::toGain (loudestLevel))) : -100.0f;
    // Crest 12.5 dB or more gives squash 0; 7.5 dB or less gives 1.
    const float squash = clamp01 ((12.5f - crestDb) / 5.0f);
    // Peak-to-mean of the quiet hiss in dB. With no quiet samples it is 12, which makes steadiness
    // 0.
    const float flutter = quietCount >= 1 ? Db::fromGain (quietMax / std::max (1e-9, quietSum / quietCount)) : 12.0f;
    const float steadiness = clamp01 ((7.0f - flutter) * 0.25f);
    // Relative hiss of -62 dB maps to 0 and -38 dB to 1.
    const float hissAmount = clamp01 ((hissDb + 62.0f) / 24.0f);

    result.crestDb = crestDb;
    result.hissDb = hissDb;
    result.sectionLevelDb = level;
    result.autoRevive = 100.0f * squash;
    // Unsteady hiss still gets 30 percent. For example, hissAmount 1 with steadiness 0 gives 30.
    result.autoDehiss = 100.0f * hissAmount * (0.3f + 0.7f * steadiness);
    // Drive runs from 3.5 for open material down to 1.5 for fully squashed material.
    result.autoDrive = 3.5f - 2.0f * squash;
    result.autoWarmth = 40.0f + 10.0f * squash;

    decideTrim (loudness, mode, false);
    result.state = ListenState::Remastered;
}

void ListenAnalyzer::decideTrim (LoudnessLoop& loudness, const TargetMode& mode, bool settling) noexcept
{
    // The master measured so far decides: the trim that puts the whole song on the goal, as
    // far as the limiting budget allows. Small moves are left alone, so the trim does not hunt.
    if (loudness.forecast().isEmpty())
        return;
    // While playing, the trim rises by at most 2 dB a decision and falls at once: the song
    // heard so far may be only its quiet start, and what it has played too loud stays in the
    // song's loudness. Once the whole song has been heard (settle) the forecast's trim holds.
    const auto decision = loudness.forecast().decide (mode.loudnessTargetLufs, mode.limitingBudgetLu, mode.peakTargetDb - 0.5f, ! settling);
    const float current = result.isRemastered() ? result.autoTrimDb : mode.trimDb;
    // For example, with current 0, a decision of +5 becomes +2 and a decision of -3 is taken at
    // once.
    const float candidate = settling ? decision.trimDb : std::min (decision.trimDb, current + maximumRisePerDecisionDb);
    // While playing, moves of 0.4 dB or less are dropped; the first decision and a settle always
    // apply.
    if (settling || std::abs (candidate - current) > 0.4f || ! result.isRemastered())
        result.autoTrimDb = candidate;
    result.forecastLufs = decision.forecastLufs;
    result.limitingLu = decision.limitingLu;
    result.heldLu = decision.heldLu;
    result.held = decision.held;
}

void ListenAnalyzer::settle (LoudnessLoop& loudness, const TargetMode& mode) noexcept
{
    // Without a result there is no trim to settle, so nothing changes.
    if (result.isRemastered())
        decideTrim (loudness, mode, true);
}
