#include "ReferenceReport.h"
#include "mastering/MatchOctaves.h"
#include "mastering/MatchSummary.h"
#include "mastering/ReferenceAnalysis.h"

#include <cmath>

namespace
{
    // At the sections where the mix is loudest, so the mix and the master are the same music.
    std::optional<ReferenceFingerprint> fingerprintOf (const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& mix, double rate)
    {
        if (audio.getNumSamples() == 0 || audio.getNumSamples() != mix.getNumSamples() || audio.getNumChannels() != mix.getNumChannels())
            return std::nullopt;
        return ReferenceAnalysis::analyse (audio.getArrayOfReadPointers(), std::min (audio.getNumChannels(), 2),
                                           audio.getNumSamples(), rate, {}, mix.getArrayOfReadPointers()).fingerprint;
    }

    juce::String signedDb (float db) { return (db > 0.05f ? "+" : "") + juce::String (db, 1); }

    juce::String hzName (int octave, bool unit) { return MatchOctaves::name (octave, unit); }

    float percentOf (const std::optional<ReferenceFingerprint>& f, const ReferenceFingerprint& reference)
    {
        return f ? 100.0f * std::pow (10.0f, (ReferenceReport::widthDb (*f) - ReferenceReport::widthDb (reference)) / 20.0f) : NAN;
    }
}

ReferenceReport ReferenceReport::measure (const ReferenceFingerprint& reference, std::optional<ReferenceMatcher::Design> design,
                                          float matchPercent, const juce::AudioBuffer<float>& mixAudio,
                                          const juce::AudioBuffer<float>& masterAudio, double sampleRate)
{
    ReferenceReport r;
    r.reference = reference;
    r.design = std::move (design);
    r.matchAmount = juce::jlimit (0.0f, 1.0f, matchPercent / 100.0f);
    r.mix = fingerprintOf (mixAudio, mixAudio, sampleRate);
    r.master = fingerprintOf (masterAudio, mixAudio, sampleRate);
    return r;
}

float ReferenceReport::widthDb (const ReferenceFingerprint& f)
{
    double mid = 0.0, side = 0.0;
    for (int b = ThirdOctaveBands::bandOf (63.0); b <= ThirdOctaveBands::bandOf (16000.0); ++b)
    {
        mid += std::pow (10.0, f.midDb[(size_t) b] / 10.0);
        side += std::pow (10.0, f.sideDb[(size_t) b] / 10.0);
    }
    return mid > 0.0 && side > 0.0 ? (float) (10.0 * std::log10 (side / mid)) : -200.0f;
}

std::vector<ReferenceReport::Octave> ReferenceReport::curve() const
{
    std::vector<Octave> octaves;
    if (! design)
        return octaves;
    for (int octave = 0; octave < MatchOctaves::count; ++octave)
    {
        const int band = MatchOctaves::band (octave);
        const float mid = design->curves.mid[(size_t) band], side = design->curves.side[(size_t) band];
        octaves.push_back ({ ThirdOctaveBands::centreHz (band), matchAmount * mid, matchAmount * side,
                             MatchOctaves::atLimit (design->curves, octave) });
    }
    return octaves;
}

float ReferenceReport::mixBalanceDb() const { return mix ? MatchSummary::balanceErrorDb (reference.midDb, mix->midDb) : NAN; }
float ReferenceReport::masterBalanceDb() const { return master ? MatchSummary::balanceErrorDb (reference.midDb, master->midDb) : NAN; }
float ReferenceReport::mixWidthPercent() const { return percentOf (mix, reference); }
float ReferenceReport::masterWidthPercent() const { return percentOf (master, reference); }

juce::StringArray ReferenceReport::lines() const
{
    juce::StringArray lines;
    lines.add ("Reference match at MATCH " + juce::String (juce::roundToInt (matchAmount * 100.0f)) + " %: the balance is "
               + juce::String (mixBalanceDb(), 1) + " dB from the reference's in the mix, " + juce::String (masterBalanceDb(), 1)
               + " dB in the master (third-octave bands 63 Hz-16 kHz, RMS, level aside); the width "
               + juce::String (juce::roundToInt (mixWidthPercent())) + " % of the reference's in the mix, "
               + juce::String (juce::roundToInt (masterWidthPercent())) + " % in the master.");
    const auto octaves = curve();
    if (octaves.empty())
    {
        lines.add ("No match curve: KEL AI never heard the song (KEL AI off), so only the level follows the reference.");
        return lines;
    }
    juce::String mid = "Curve applied, mid (dB at", side = "Curve applied, side (dB at";
    juce::StringArray limited;
    for (size_t i = 0; i < octaves.size(); ++i)
    {
        const auto& o = octaves[i];
        const auto separator = i + 1 == octaves.size() ? "" : ",";
        mid << " " << hzName ((int) i, false) << " " << signedDb (o.midDb) << separator;
        side << " " << hzName ((int) i, false) << " " << signedDb (o.sideDb) << separator;
        if (o.atLimit)
            limited.add (hzName ((int) i, true));
    }
    lines.add (mid + ").");
    lines.add (side + ").");
    if (! limited.isEmpty())
        lines.add ("Where it fell short: the curve reached its " + juce::String ((int) MatchCurve::largestDb) + " dB limit at "
                   + limited.joinIntoString (", ") + "; the rest of the difference there is left as it was.");
    return lines;
}

juce::var ReferenceReport::asJson() const
{
    const auto number = [] (float v) { return std::isfinite (v) ? juce::var (std::round (v * 100.0) / 100.0) : juce::var(); };
    auto* o = new juce::DynamicObject();
    o->setProperty ("match", number (matchAmount * 100.0f));
    o->setProperty ("mixBalanceDb", number (mixBalanceDb()));
    o->setProperty ("masterBalanceDb", number (masterBalanceDb()));
    if (design)
        o->setProperty ("expectedBalanceDb", number (design->summary.afterDb (matchAmount)));
    o->setProperty ("mixWidthPercent", number (mixWidthPercent()));
    o->setProperty ("masterWidthPercent", number (masterWidthPercent()));
    juce::Array<juce::var> octaves;
    for (const auto& c : curve())
    {
        auto* b = new juce::DynamicObject();
        b->setProperty ("hz", std::round (c.hz * 10.0) / 10.0);
        b->setProperty ("midDb", number (c.midDb));
        b->setProperty ("sideDb", number (c.sideDb));
        b->setProperty ("atLimit", c.atLimit);
        octaves.add (juce::var (b));
    }
    o->setProperty ("curve", octaves);
    return juce::var (o);
}
