#include "RenderReport.h"
#include "engine/ParameterIds.h"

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

    juce::String loudnessLine (const char* label, const LoudnessMeter::Result& r)
    {
        return juce::String (label) + decibels (r.integratedLufs, "LUFS") + " integrated, LRA "
               + juce::String (r.loudnessRangeLu, 1) + " LU, true peak " + decibels (r.truePeakDbtp, "dBTP")
               + ", sample peak " + decibels (r.samplePeakDbfs, "dBFS");
    }
}

RenderReport RenderReport::gather (const juce::File& in, const juce::File& out, const RenderSource& source,
                                   const RenderResult& result, KelvaneProcessor& processor)
{
    const auto& t = processor.telemetry;
    RenderReport r;
    r.input = in;
    r.output = out;
    r.sampleRate = source.sampleRate();
    r.channels = source.channels();
    r.lengthSamples = source.length();
    r.render = result;
    r.kel = processor.parameters.getRawParameterValue (ParamId::kel)->load() > 0.5f;
    r.listenState = t.listenState.load();
    r.crestDb = t.crestDb.load();
    r.hissDb = t.hissDb.load();
    r.autoDehiss = t.autoDehiss.load();
    r.autoRevive = t.autoRevive.load();
    r.autoDrive = t.autoDrive.load();
    r.autoWarmth = t.autoWarmth.load();
    r.autoTrimDb = t.autoTrimDb.load();
    return r;
}

juce::String RenderReport::asText() const
{
    juce::StringArray lines;
    lines.add ("Mastered " + (input == juce::File() ? juce::String ("the demo programme") : input.getFileName())
               + " -> " + output.getFullPathName());
    lines.add (juce::String (channels) + " channel(s), " + juce::String (sampleRate, 0) + " Hz, "
               + juce::String (lengthSamples) + " samples; latency removed: " + juce::String (render.latencySamples) + " samples");
    lines.add (loudnessLine ("Input:  ", render.input));
    lines.add (loudnessLine ("Output: ", render.output));
    lines.add ("Glue compression: deepest gain reduction " + juce::String (render.deepestGlueReductionDb, 1) + " dB");

    if (kel)
    {
        juce::String line = "Kel AI: " + juce::String (stateName (listenState)).toUpperCase();
        if (listenState == (int) ListenState::Remastered)
            line << ", crest " << juce::String (crestDb, 1) << " dB, hiss " << juce::roundToInt (hissDb) << " dB"
                 << "; auto de-hiss " << juce::roundToInt (autoDehiss) << ", revive " << juce::roundToInt (autoRevive)
                 << ", drive " << juce::String (autoDrive, 1) << ", warmth " << juce::roundToInt (autoWarmth)
                 << ", trim " << (autoTrimDb >= 0 ? "+" : "") << juce::String (autoTrimDb, 1) << " dB";
        lines.add (line);
    }
    return lines.joinIntoString ("\n");
}

juce::var RenderReport::asJson() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("input", input == juce::File() ? juce::var() : juce::var (input.getFullPathName()));
    o->setProperty ("output", output.getFullPathName());
    o->setProperty ("sampleRate", sampleRate);
    o->setProperty ("channels", channels);
    o->setProperty ("lengthSamples", lengthSamples);
    o->setProperty ("latencySamples", render.latencySamples);
    o->setProperty ("inputLoudness", loudness (render.input));
    o->setProperty ("outputLoudness", loudness (render.output));
    o->setProperty ("glueDeepestReductionDb", number (render.deepestGlueReductionDb));

    if (kel)
    {
        auto* a = new juce::DynamicObject();
        a->setProperty ("listenState", stateName (listenState));
        if (listenState == (int) ListenState::Remastered)
        {
            a->setProperty ("crestDb", number (crestDb));
            a->setProperty ("hissDb", number (hissDb));
            a->setProperty ("autoDehiss", number (autoDehiss));
            a->setProperty ("autoRevive", number (autoRevive));
            a->setProperty ("autoDrive", number (autoDrive));
            a->setProperty ("autoWarmth", number (autoWarmth));
            a->setProperty ("autoTrimDb", number (autoTrimDb));
        }
        o->setProperty ("analysis", juce::var (a));
    }
    else
    {
        o->setProperty ("analysis", juce::var());
    }
    return juce::var (o);
}
