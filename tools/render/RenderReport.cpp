#include "RenderReport.h"
#include "plugin/ParameterIds.h"
#include "plugin/ParameterLayout.h"
#include "mastering/TargetMode.h"
#include "mastering/TrimForecast.h"

namespace
{
    const char* stateName (int state)
    {
        switch (state)
        {
            case (int) ListenState::Listening:  return "listening";
            case (int) ListenState::Remastered: return "remastered";
            default:                            return "idle";
        }
    }

    // JSON has no infinities: silence reads as null.
    juce::var number (double v) { return std::isfinite (v) ? juce::var (std::round (v * 100.0) / 100.0) : juce::var(); }

    juce::String decibels (double v, const char* unit)
    {
        return std::isfinite (v) ? juce::String (v, 1) + " " + unit : juce::String ("-inf ") + unit;
    }

    juce::var loudness (const LoudnessMeter::Result& r)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("integratedLufs", number (r.integratedLufs));
        o->setProperty ("loudnessRangeLu", number (r.loudnessRangeLu));
        o->setProperty ("truePeakDbtp", number (r.truePeakDbtp));
        o->setProperty ("samplePeakDbfs", number (r.samplePeakDbfs));
        return juce::var (o);
    }

    juce::var pluginLoudness (const PluginMeterReadings& m)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("integratedLufs", number (m.integratedLufs));
        o->setProperty ("loudnessRangeLu", number (m.rangeLu));
        o->setProperty ("truePeakDbtp", number (m.truePeakMaxDb()));
        juce::Array<juce::var> perChannel;
        for (int c = 0; c < m.channels; ++c)
            perChannel.add (number (m.truePeakDb[c]));
        o->setProperty ("truePeakDbtpPerChannel", perChannel);
        o->setProperty ("inputIntegratedLufs", number (m.originalIntegratedLufs));
        return juce::var (o);
    }

    juce::String pluginLoudnessLine (const PluginMeterReadings& m)
    {
        auto line = "Plug-in meters (output): " + decibels (m.integratedLufs, "LUFS") + " integrated, LRA "
                    + (std::isfinite (m.rangeLu) ? juce::String (m.rangeLu, 1) : juce::String ("--")) + " LU, true peak " + decibels (m.truePeakMaxDb(), "dBTP");
        if (m.channels == 2)
            line << " (L " << decibels (m.truePeakDb[0], "dBTP") << ", R " << decibels (m.truePeakDb[1], "dBTP") << ")";
        return line << "; input " << decibels (m.originalIntegratedLufs, "LUFS") << " integrated";
    }

    juce::String loudnessLine (const char* label, const LoudnessMeter::Result& r)
    {
        return juce::String (label) + decibels (r.integratedLufs, "LUFS") + " integrated, LRA "
               + juce::String (r.loudnessRangeLu, 1) + " LU, true peak " + decibels (r.truePeakDbtp, "dBTP")
               + ", sample peak " + decibels (r.samplePeakDbfs, "dBFS");
    }
}

AnalysisFigures AnalysisFigures::of (const ProcessorTelemetry& t)
{
    AnalysisFigures f;
    f.listenState = t.listenState.load();
    f.crestDb = t.crestDb.load();
    f.hissDb = t.hissDb.load();
    f.sectionLevelDb = t.sectionLevelDb.load();
    f.autoDehiss = t.autoDehiss.load();
    f.autoRevive = t.autoRevive.load();
    f.autoDrive = t.autoDrive.load();
    f.autoWarmth = t.autoWarmth.load();
    f.autoTrimDb = t.autoTrimDb.load();
    f.forecastLufs = t.forecastLufs.load();
    f.limitingLu = t.limitingLu.load();
    f.heldLu = t.heldLu.load();
    f.heldBy = t.heldBy.load();
    return f;
}

juce::String AnalysisFigures::heldMessage() const
{
    return remastered() ? juce::String (TrimForecast::heldMessage (heldLu, (TrimForecast::Held) heldBy)) : juce::String();
}

RenderReport RenderReport::gather (const juce::File& in, const juce::File& out, const RenderSource& source,
                                   const RenderResult& result, KelvaneProcessor& processor,
                                   std::optional<AnalysisFigures> heardFirst)
{
    RenderReport r;
    r.input = in;
    r.output = out;
    r.sampleRate = source.sampleRate();
    r.channels = source.channels();
    r.lengthSamples = source.length();
    r.render = result;
    r.kel = processor.parameters.getRawParameterValue (ParamId::kel)->load() > 0.5f;
    r.kelauto = processor.parameters.getRawParameterValue (ParamId::kelauto)->load() > 0.5f;
    r.modeIndex = targetModeIndexFor (processor.parameters.getRawParameterValue (ParamId::mode)->load());
    r.analysis = AnalysisFigures::of (processor.telemetry);
    r.heardFirst = heardFirst;
    r.reference = processor.getReference();
    // After listening first, the render settled the trim where the whole song's forecast puts
    // it: the trim and what it leads to are the render's, the rest the listening's.
    if (r.heardFirst && r.analysis.remastered())
    {
        r.heardFirst->autoTrimDb = r.analysis.autoTrimDb;
        r.heardFirst->forecastLufs = r.analysis.forecastLufs;
        r.heardFirst->limitingLu = r.analysis.limitingLu;
        r.heardFirst->heldLu = r.analysis.heldLu;
        r.heardFirst->heldBy = r.analysis.heldBy;
    }
    // In a single pass the trim moved while KEL AI learnt the song, so the forecast at the end
    // (the whole song at the last trim) is not what was delivered: the master as measured is.
    // It is held only as far as it really fell short.
    if (! r.heardFirst && r.analysis.remastered() && std::isfinite (result.output.integratedLufs))
    {
        const auto goal = r.reference && r.kel ? r.reference->integratedLufs : targetModeTable[(size_t) r.modeIndex].loudnessTargetLufs;
        r.analysis.forecastLufs = result.output.integratedLufs;
        const float shortfall = goal - result.output.integratedLufs;
        const int notHeld = (int) TrimForecast::Held::no;
        if (r.analysis.heldBy != notHeld && shortfall <= 0.5f)
        {
            r.analysis.heldBy = notHeld;
            r.analysis.heldLu = 0.0f;
        }
        else if (r.analysis.heldBy != notHeld)
        {
            r.analysis.heldLu = shortfall;
        }
    }
    return r;
}

juce::StringArray RenderReport::explanation() const
{
    const auto& f = used();
    const auto& mode = targetModeTable[(size_t) modeIndex];
    juce::StringArray lines;
    if (! f.remastered())
    {
        lines.add ("No section was loud enough to decide on (KEL AI needs 3 s above -45 dBFS RMS), so the knobs' values applied.");
        return lines;
    }

    lines.add ("Loud sections: " + juce::String (f.sectionLevelDb, 1)
               + " dBFS RMS. KEL AI follows the loudest: the glue compressor's threshold and the trim are set from it.");

    if (f.hissDb <= -99.0f)
        lines.add ("Hiss: none measured (hiss is measured in quiet passages after a loud one), so de-hiss stays off.");
    else
        lines.add ("Hiss: " + juce::String (juce::roundToInt (-f.hissDb)) + " dB under the loudest section, measured in the quiet passages"
                   + (f.autoDehiss >= 0.5f ? ", so de-hiss works at " + juce::String (juce::roundToInt (f.autoDehiss)) + " of 100."
                                           : "; too faint to need de-hiss."));

    const auto character = f.crestDb >= 12.5f ? juce::String ("open and dynamic, nothing to give back, so revive stays off")
                                              : "squashed by earlier compression, so revive gives back punch at "
                                                    + juce::String (juce::roundToInt (f.autoRevive)) + " of 100";
    lines.add ("Crest factor " + juce::String (f.crestDb, 1) + " dB: " + character + "; the tube is driven at "
               + juce::String (f.autoDrive, 1) + " with warmth " + juce::String (juce::roundToInt (f.autoWarmth)) + ".");

    const auto trim = "Trim " + juce::String (f.autoTrimDb >= 0.0f ? "+" : "") + juce::String (f.autoTrimDb, 1) + " dB";
    const auto target = reference ? "the reference's " + juce::String (reference->integratedLufs, 1) + " LUFS"
                                  : "the " + targetModeChoiceNames()[modeIndex] + " target's " + juce::String (mode.loudnessTargetLufs, 1) + " LUFS";
    if (reference)
        lines.add ("Reference: " + juce::String::fromUTF8 (reference->name.c_str()) + ", " + juce::String (reference->integratedLufs, 1)
                   + " LUFS integrated, LRA " + juce::String (reference->loudnessRangeLu, 1) + " LU, true peak "
                   + juce::String (reference->truePeakDbtp, 1) + " dBTP: its loudness is the goal, its balance and width are matched.");
    if (referenceMatch)
        lines.addArray (referenceMatch->lines());
    const auto limiting = "the limiter takes " + juce::String (f.limitingLu, 1) + " LU from the loudest section (budget "
                          + juce::String (mode.limitingBudgetLu, 1) + " LU)";
    if (f.heldBy == (int) TrimForecast::Held::byLimitingBudget)
        lines.add (trim + ": " + f.heldMessage() + ". The whole song at " + juce::String (f.forecastLufs, 1) + " LUFS against "
                   + target + "; louder, the limiter would take more than " + juce::String (mode.limitingBudgetLu, 1)
                   + " LU from the loudest section.");
    else if (f.heldBy == (int) TrimForecast::Held::byTrimRange)
        lines.add (trim + ": " + f.heldMessage() + ", " + juce::String (f.forecastLufs, 1) + " LUFS against " + target
                   + "; the song is too quiet for the trim's range of " + juce::String (TrimForecast::highestTrimDb, 0) + " dB.");
    else
        lines.add (trim + ": the whole song at " + juce::String (f.forecastLufs, 1) + " LUFS, " + target + "; " + limiting
                   + ", peaks under " + juce::String (mode.peakTargetDb, 1) + " dBFS.");
    return lines;
}

juce::StringArray RenderReport::targetLines (const LoudnessSearch& search, const juce::String& measured)
{
    juce::StringArray lines;
    const auto& passes = search.all();
    const int kept = search.best();
    for (int i = 0; i < (int) passes.size(); ++i)
    {
        const auto& p = passes[(size_t) i];
        lines.add ("Pass " + juce::String (i + 1) + ": correction " + (p.correctionDb >= 0 ? "+" : "") + juce::String (p.correctionDb, 2)
                   + " dB -> " + measured + " " + juce::String (p.integratedLufs, 2) + " LUFS, limiting on the loudest section "
                   + juce::String (p.limitingDb, 1) + " dB" + (i == kept ? " (kept)" : ""));
    }
    if (search.reached())
        lines.add ("Loudness target " + juce::String (search.targetLufs(), 1) + " LUFS reached in " + juce::String ((int) passes.size())
                   + (passes.size() == 1 ? " pass." : " passes."));
    else
        lines.add (heldByLimitingWarning (search));
    return lines;
}

juce::String RenderReport::heldByLimitingWarning (const LoudnessSearch& search)
{
    if (search.reached() || search.all().empty())
        return {};
    const auto& kept = search.all()[(size_t) search.best()];
    if (search.heldByLimiting())
        return "Loudness target " + juce::String (search.targetLufs(), 1) + " LUFS NOT reached: it needs more than "
               + juce::String (search.maximumLimitingDb(), 0) + " dB of limiting on the loudest section. Stopped at "
               + juce::String (kept.integratedLufs, 2) + " LUFS with " + juce::String (kept.limitingDb, 1) + " dB of limiting.";
    return "Loudness target " + juce::String (search.targetLufs(), 1) + " LUFS NOT reached within "
           + juce::String ((int) search.all().size()) + " passes: closest " + juce::String (kept.integratedLufs, 2) + " LUFS.";
}

juce::var RenderReport::targetJson (const LoudnessSearch& search)
{
    auto* t = new juce::DynamicObject();
    t->setProperty ("targetLufs", search.targetLufs());
    juce::Array<juce::var> passes;
    for (const auto& p : search.all())
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("correctionDb", number (p.correctionDb));
        o->setProperty ("integratedLufs", number (p.integratedLufs));
        o->setProperty ("loudestSectionLimitingDb", number (p.limitingDb));
        passes.add (juce::var (o));
    }
    t->setProperty ("passes", passes);
    const auto& kept = search.all()[(size_t) search.best()];
    t->setProperty ("keptPass", search.best() + 1);
    t->setProperty ("correctionDb", number (kept.correctionDb));
    t->setProperty ("reachedLufs", number (kept.integratedLufs));
    t->setProperty ("loudestSectionLimitingDb", number (kept.limitingDb));
    t->setProperty ("reached", search.reached());
    t->setProperty ("heldByLimiting", search.heldByLimiting());
    return juce::var (t);
}

juce::StringArray RenderReport::codecLines() const
{
    const auto& mode = targetModeTable[(size_t) juce::jlimit (0, numTargetModes - 1, modeIndex)];
    return describeCodecResults (codecs, mode.peakTargetDb, targetModeChoiceNames()[modeIndex]);
}

juce::String RenderReport::asText() const
{
    juce::StringArray lines;
    lines.add ("Mastered " + (input == juce::File() ? juce::String ("the demo programme") : input.getFileName())
               + " -> " + output.getFullPathName());
    if (inputRate > 0.0 && std::abs (inputRate - sampleRate) > 0.5)
        lines.add ("Converted from " + juce::String (inputRate, 0) + " Hz to " + juce::String (sampleRate, 0)
                   + " Hz before mastering (libsoxr, very high quality)");
    if (delivery.isNotEmpty())
        lines.add ("Delivered as " + delivery);
    lines.add (juce::String (channels) + " channel(s), " + juce::String (sampleRate, 0) + " Hz, "
               + juce::String (lengthSamples) + " samples; latency removed: " + juce::String (render.latencySamples) + " samples");
    lines.add (loudnessLine ("Input:  ", render.input));
    lines.add (loudnessLine ("Output: ", render.output));
    lines.add (pluginLoudnessLine (render.pluginMeters));
    lines.add ("Glue compression: deepest gain reduction " + juce::String (render.deepestGlueReductionDb, 1) + " dB");
    lines.add ("Limiting on the loudest section: " + juce::String (render.loudestSectionLimitingDb, 1) + " dB");
    if (loudnessTarget)
        lines.addArray (targetLines (*loudnessTarget, "output"));
    lines.addArray (codecLines());
    if (comparisonFile != juce::File())
        lines.add ("Original, level-matched for comparison -> " + comparisonFile.getFullPathName()
                   + " (last match " + juce::String (render.pluginMeters.compareMatchDb, 1) + " dB)");

    if (kel && ! kelauto)
    {
        lines.add ("Kel AI is on with Auto Listen off: the knobs' values applied.");
    }
    else if (kel)
    {
        if (! heardFirst)
            lines.add ("Kel AI listened while mastering (single pass); until its first result the knobs and the target's trim applied.");
        else if (heardFirst->remastered())
            lines.add ("Kel AI listened to the whole song first; its result was in force from the first sample.");
        else
            lines.add ("Kel AI listened to the whole song first.");
        const auto& f = used();
        juce::String line = "Kel AI: " + juce::String (stateName (f.listenState)).toUpperCase();
        if (f.remastered())
            line << ", crest " << juce::String (f.crestDb, 1) << " dB, hiss " << juce::roundToInt (f.hissDb) << " dB"
                 << "; auto de-hiss " << juce::roundToInt (f.autoDehiss) << ", revive " << juce::roundToInt (f.autoRevive)
                 << ", drive " << juce::String (f.autoDrive, 1) << ", warmth " << juce::roundToInt (f.autoWarmth)
                 << ", trim " << (f.autoTrimDb >= 0 ? "+" : "") << juce::String (f.autoTrimDb, 1) << " dB";
        lines.add (line);
        for (const auto& why : explanation())
            lines.add ("  - " + why);
        if (kelAiLanding && kelAiLanding->all().size() > 1)
        {
            const auto& passes = kelAiLanding->all();
            const auto& kept = passes[(size_t) kelAiLanding->best()];
            lines.add ("  - Measured, the master read " + juce::String (passes.front().integratedLufs, 2) + " LUFS; rendered again with the trim "
                       + (kept.correctionDb >= 0 ? "+" : "") + juce::String (kept.correctionDb, 2) + " dB: "
                       + juce::String (kept.integratedLufs, 2) + " LUFS.");
        }
    }
    return lines.joinIntoString ("\n");
}

juce::var RenderReport::asJson() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("input", input == juce::File() ? juce::var() : juce::var (input.getFullPathName()));
    o->setProperty ("output", output.getFullPathName());
    o->setProperty ("sampleRate", sampleRate);
    o->setProperty ("inputSampleRate", inputRate > 0.0 ? inputRate : sampleRate);
    o->setProperty ("delivery", delivery);
    if (! codecs.empty())
    {
        const auto& mode = targetModeTable[(size_t) juce::jlimit (0, numTargetModes - 1, modeIndex)];
        juce::Array<juce::var> list;
        for (const auto& c : codecs)
        {
            auto* j = new juce::DynamicObject();
            j->setProperty ("codec", c.codec);
            j->setProperty ("integratedLufs", number (c.integratedLufs));
            j->setProperty ("truePeakDbtp", number (c.truePeakDbtp));
            j->setProperty ("kilobitsPerSecond", number (c.kilobitsPerSecond));
            j->setProperty ("overCeiling", c.truePeakDbtp > mode.peakTargetDb + 0.05);
            j->setProperty ("overMinusOneDbtp", c.truePeakDbtp > -1.0 + 0.05);
            list.add (juce::var (j));
        }
        o->setProperty ("codecCheck", list);
    }
    o->setProperty ("channels", channels);
    o->setProperty ("lengthSamples", lengthSamples);
    o->setProperty ("latencySamples", render.latencySamples);
    o->setProperty ("inputLoudness", loudness (render.input));
    o->setProperty ("outputLoudness", loudness (render.output));
    o->setProperty ("pluginMeters", pluginLoudness (render.pluginMeters));
    if (comparisonFile != juce::File())
    {
        auto* c = new juce::DynamicObject();
        c->setProperty ("file", comparisonFile.getFullPathName());
        c->setProperty ("lastMatchDb", number (render.pluginMeters.compareMatchDb));
        o->setProperty ("comparison", juce::var (c));
    }
    o->setProperty ("glueDeepestReductionDb", number (render.deepestGlueReductionDb));
    o->setProperty ("loudestSectionLimitingDb", number (render.loudestSectionLimitingDb));
    if (loudnessTarget)
        o->setProperty ("loudnessTarget", targetJson (*loudnessTarget));

    if (kel)
    {
        const auto& f = used();
        auto* a = new juce::DynamicObject();
        a->setProperty ("listening", ! kelauto ? "auto listen off" : heardFirst ? "whole file first" : "single pass");
        a->setProperty ("listenState", stateName (f.listenState));
        if (f.remastered())
        {
            a->setProperty ("sectionLevelDb", number (f.sectionLevelDb));
            a->setProperty ("crestDb", number (f.crestDb));
            a->setProperty ("hissDb", number (f.hissDb));
            a->setProperty ("autoDehiss", number (f.autoDehiss));
            a->setProperty ("autoRevive", number (f.autoRevive));
            a->setProperty ("autoDrive", number (f.autoDrive));
            a->setProperty ("autoWarmth", number (f.autoWarmth));
            a->setProperty ("autoTrimDb", number (f.autoTrimDb));
            a->setProperty ("forecastLufs", number (f.forecastLufs));
            a->setProperty ("loudestSectionLimitingLu", number (f.limitingLu));
            a->setProperty ("limitingBudgetLu", number (targetModeTable[(size_t) modeIndex].limitingBudgetLu));
            a->setProperty ("heldLu", number (f.heldLu));
            a->setProperty ("heldBy", f.heldBy == (int) TrimForecast::Held::byLimitingBudget ? juce::var ("limiting budget")
                                      : f.heldBy == (int) TrimForecast::Held::byTrimRange  ? juce::var ("trim range")
                                                                                           : juce::var());
            if (f.heldMessage().isNotEmpty())
                a->setProperty ("held", f.heldMessage());
        }
        if (reference)
        {
            auto* ref = new juce::DynamicObject();
            ref->setProperty ("name", juce::String::fromUTF8 (reference->name.c_str()));
            ref->setProperty ("integratedLufs", number (reference->integratedLufs));
            ref->setProperty ("loudnessRangeLu", number (reference->loudnessRangeLu));
            ref->setProperty ("truePeakDbtp", number (reference->truePeakDbtp));
            if (referenceMatch)
                ref->setProperty ("match", referenceMatch->asJson());
            a->setProperty ("reference", juce::var (ref));
        }
        if (kelAiLanding)
        {
            const auto& kept = kelAiLanding->all()[(size_t) kelAiLanding->best()];
            a->setProperty ("measuredLufs", number (kept.integratedLufs));
            a->setProperty ("landingCorrectionDb", number (kept.correctionDb));
        }
        a->setProperty ("why", kelauto ? juce::var (explanation()) : juce::var (juce::StringArray ("Auto Listen is off: the knobs' values applied.")));
        o->setProperty ("analysis", juce::var (a));
    }
    else
    {
        o->setProperty ("analysis", juce::var());
    }
    return juce::var (o);
}
