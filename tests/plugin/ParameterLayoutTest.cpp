/*
 * Pins the processor's parameter layout and its answers to host queries: the order, ids, names,
 * version hints and flags of all fourteen parameters, float ranges, steps, defaults and their
 * text, how assigned values snap and clamp, the mode choices and four switches, identity, bus and
 * program answers, accepted bus layouts, and the latency reported after prepareToPlay. Every test
 * builds its own processor, so nothing carries over between them. The expected ids come from
 * ParamId and the string literals below, which must stay equal to the processor's own.
 */
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "../support/HostAnswers.h"

#include <gtest/gtest.h>

namespace
{
    // One expected float parameter, with range ends, step and default in real units rather than
    // the normalised 0 to 1.
    struct FloatRow { const char* id; const char* name; float lo, hi, step, def; };

    // The nine float parameters; the mode choice and the four switches are checked in
    // ModeChoiceAndSwitches instead.
    const FloatRow floatRows[] = {
        { "input",  "Input",  -12.0f, 12.0f, 0.1f,  0.0f },
        { "drive",  "Drive",    0.0f, 10.0f, 0.01f, 3.0f },
        { "warmth", "Warmth",   0.0f, 100.0f, 0.1f, 50.0f },
        { "bias",   "Bias",     0.0f, 100.0f, 0.1f, 35.0f },
        { "mix",    "Mix",      0.0f, 100.0f, 0.1f, 100.0f },
        { "output", "Output", -12.0f, 12.0f, 0.1f,  0.0f },
        { "dehiss", "De-Hiss",  0.0f, 100.0f, 0.1f, 50.0f },
        { "revive", "Revive",   0.0f, 100.0f, 0.1f, 50.0f },
        { "match",  "Match",    0.0f, 100.0f, 0.1f, 100.0f },
    };
}

TEST (ParameterLayout, OrderIdsAndVersionHints)
{
    KelvaneProcessor processor;
    const auto& params = processor.getParameters();
    // An assert, not an expect: the loop below indexes fourteen entries and would read past a
    // shorter list.
    ASSERT_EQ (params.size(), 14);

    // Index i of names, versions and ParamId::all describes the same parameter, so the three lists
    // must stay in host order together.
    const char* names[] = { "Input", "Drive", "Warmth", "Bias", "Mix", "Output", "Mode",
                            "Kel AI Remaster", "Kel Auto Listen", "De-Hiss", "Revive", "Limiter", "True Peak", "Match" };
    // The true-peak switch came with the second version of the layout, MATCH with the third.
    const int versions[] = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3 };

    for (int i = 0; i < 14; ++i)
    {
        // A parameter that is not ranged fails here instead of crashing on the calls below.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (ParamId::all[i]));
        EXPECT_EQ (p->getName (64), juce::String (names[i]));
        EXPECT_EQ (p->getVersionHint(), versions[i]);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getLabel(), juce::String());
    }
}

TEST (ParameterLayout, FloatRangesStepsDefaultsAndTexts)
{
    KelvaneProcessor processor;

    for (const auto& row : floatRows)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (row.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (64), juce::String (row.name));
        EXPECT_FLOAT_EQ (p->range.start, row.lo);
        EXPECT_FLOAT_EQ (p->range.end, row.hi);
        EXPECT_FLOAT_EQ (p->range.interval, row.step);
        EXPECT_FLOAT_EQ (p->range.skew, 1.0f);
        EXPECT_FLOAT_EQ (p->get(), row.def);
        // The raw value is the atomic the tree hands out, so it has to agree with get() straight
        // after construction.
        EXPECT_FLOAT_EQ (*processor.parameters.getRawParameterValue (row.id), row.def);

        // Text shows as many decimals as the step has.
        const auto decimals = row.step < 0.05f ? 2 : 1;
        // For example drive's step 0.01 is under 0.05, so its default reads "3.00"; warmth's step
        // 0.1 gives "50.0".
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (row.def, decimals));
    }
}

TEST (ParameterLayout, ValuesSnapToStepAndClampToRange)
{
    KelvaneProcessor processor;
    auto& drive = *dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (ParamId::drive));
    auto& input = *dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (ParamId::input));

    // Drive steps by 0.01, so 4.567 lands on 4.57; input steps by 0.1, so 3.04 lands on 3.0, and
    // its range of -12 to 12 clamps 40 and -40.
    drive = 4.567f;
    EXPECT_NEAR (drive.get(), 4.57f, 1e-5f);
    input = 3.04f;
    EXPECT_NEAR (input.get(), 3.0f, 1e-5f);
    input = 40.0f;
    EXPECT_FLOAT_EQ (input.get(), 12.0f);
    input = -40.0f;
    EXPECT_FLOAT_EQ (input.get(), -12.0f);
    const auto& asParameter = static_cast<juce::AudioProcessorParameter&> (input);
    // Over -12 to 12, 5.06 normalises to 17.06 / 24, about 0.711, and the parsed text must land
    // there too.
    EXPECT_NEAR (asParameter.getValueForText ("5.06"), input.convertTo0to1 (5.06f), 1e-6f);
}

TEST (ParameterLayout, ModeChoiceAndSwitches)
{
    KelvaneProcessor processor;
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (ParamId::mode));
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "CD", "Instagram", "Radio", "Vinyl", "Club", "Streaming" }));
    EXPECT_EQ (mode->getIndex(), 0);
    EXPECT_EQ (mode->getCurrentValueAsText(), "CD");

    struct SwitchRow { const char* id; bool def; };
    for (auto row : { SwitchRow { "kel", false }, SwitchRow { "kelauto", true }, SwitchRow { "limiter", true }, SwitchRow { "truepeak", false } })
    {
        auto* s = dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter (row.id));
        ASSERT_NE (s, nullptr) << row.id;
        EXPECT_EQ (s->get(), row.def) << row.id;
        EXPECT_FLOAT_EQ (*processor.parameters.getRawParameterValue (row.id), row.def ? 1.0f : 0.0f);
    }
}

TEST (ProcessorAnswers, IdentityBusesAndPrograms)
{
    KelvaneProcessor p;
    EXPECT_EQ (p.getName(), "Kelvane");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    // The version string is pinned here, so changing the project version means changing this
    // expectation.
    EXPECT_EQ (juce::String (JucePlugin_VersionString), "1.3.1");
}

TEST (ProcessorAnswers, LayoutsAcceptedOnlyWhenInputMatchesMonoOrStereoOutput)
{
    KelvaneProcessor p;
    auto cases = HostAnswers::layoutCases();
    // An extra case: a disabled input with a stereo output is refused, since the input does not
    // match the output.
    cases.push_back ({ juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false });
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (c.layout()), c.accepted) << c.name();
}

TEST (ProcessorLatency, OversamplerPlusLookaheadReportedOnlyOnChange)
{
    HostAnswers::LatencyChangeCounter counter;
    const int oversamplerLatency = HostAnswers::oversamplerLatency();

    KelvaneProcessor p;
    p.addListener (&counter);
    p.prepareToPlay (44100.0, 512);
    // The second call with the same rate and block size must not report the latency again, so the
    // count stays at 1.
    p.prepareToPlay (44100.0, 512);
    // The added part is 132 samples at 44.1 kHz and 288 at 96 kHz, which both work out to 3 ms,
    // while the oversampler's part is expected to be the same at both rates.
    EXPECT_EQ (p.getLatencySamples(), oversamplerLatency + 132);
    EXPECT_EQ (counter.latencyChanges, 1);

    // A new rate changes the added part, so this time the change is reported.
    p.prepareToPlay (96000.0, 256);
    EXPECT_EQ (p.getLatencySamples(), oversamplerLatency + 288);
    EXPECT_EQ (counter.latencyChanges, 2);
    p.removeListener (&counter);
}
