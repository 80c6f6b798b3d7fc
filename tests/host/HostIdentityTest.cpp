/*
 * Checks what a VST3 host reads from the loaded instance: description fields, MIDI and tail flags,
 * the parameter list with its texts and step counts, which bus layouts are accepted, the latency
 * reported at each rate, and how often a repeated prepare announces a latency change. Expected
 * layout answers and the oversampler's latency come from HostAnswers.
 */
#include "HostFixture.h"
#include "../support/HostAnswers.h"

TEST_F (HostedKelvane, IdentityAsTheHostSeesIt)
{
    const auto& d = loaded.description;
    EXPECT_EQ (d.name, "Kelvane");
    EXPECT_EQ (d.descriptiveName, "Kelvane");
    EXPECT_EQ (d.manufacturerName, "Quorvel");
    EXPECT_EQ (d.version, "1.3.1");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (bundle().getFileName(), "Kelvane.vst3");

    EXPECT_FALSE (plugin().acceptsMidi());
    EXPECT_FALSE (plugin().producesMidi());
    EXPECT_EQ (plugin().getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (plugin().hasEditor());
    for (int i = 0; i < plugin().getNumPrograms(); ++i)
        EXPECT_TRUE (plugin().getProgramName (i).isNotEmpty()) << "program " << i;
}

TEST_F (HostedKelvane, TheParametersInOrderThenTheHostBypass)
{
    // Continuous floats reach a VST3 host as stepCount 0; choices and switches as their count.
    const int continuous = juce::AudioProcessor::getDefaultNumParameterSteps();
    // Each text is what getText yields at the default, at normalised 0 and at normalised 1; steps
    // is what getNumSteps must return.
    struct Row { const char* name; const char* defaultText; const char* lowText; const char* highText; int steps; };
    const Row rows[] = {
        { "Input",           "0.0",   "-12.0", "12.0",      continuous },
        { "Drive",           "3.00",  "0.00",  "10.00",    continuous },
        { "Warmth",          "50.0",  "0.0",   "100.0",    continuous },
        { "Bias",            "35.0",  "0.0",   "100.0",    continuous },
        { "Mix",             "100.0", "0.0",   "100.0",    continuous },
        { "Output",          "0.0",   "-12.0", "12.0",      continuous },
        { "Mode",            "CD",    "CD",    "Streaming",   6 },
        { "Kel AI Remaster", "Off",   "Off",   "On",          2 },
        { "Kel Auto Listen", "On",    "Off",   "On",          2 },
        { "De-Hiss",         "50.0",  "0.0",   "100.0",    continuous },
        { "Revive",          "50.0",  "0.0",   "100.0",    continuous },
        { "Limiter",         "On",    "Off",   "On",          2 },
        { "True Peak",       "Off",   "Off",   "On",          2 },
        { "Match",           "100.0", "0.0",   "100.0",    continuous },
        { "Bypass",          "Off",   "Off",   "On",          2 },
    };

    const auto& params = plugin().getParameters();
    // An assert, not an expect, because the loop below indexes rows by parameter index and would
    // read past the table if the counts differed.
    ASSERT_EQ (params.size(), (int) std::size (rows));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = rows[i];
        auto* p = params[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (p->getName (64), row.name);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 32), row.defaultText);
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText);
        EXPECT_EQ (p->getText (0.0f, 32), row.lowText);
        EXPECT_EQ (p->getText (1.0f, 32), row.highText);
        EXPECT_EQ (p->getNumSteps(), row.steps);
    }

    // The six Mode choices sit at normalised steps of 1/5, so index 3 maps to 0.6 and must read
    // Vinyl.
    auto* mode = params[6];
    const char* choices[] = { "CD", "Instagram", "Radio", "Vinyl", "Club", "Streaming" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (mode->getText ((float) i / 5.0f, 32), choices[i]);

    // The host's bypass must be the very last parameter, the same object as the final row above.
    EXPECT_EQ (plugin().getBypassParameter(), params.getLast());
}

TEST_F (HostedKelvane, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    for (const auto& c : HostAnswers::layoutCases())
        EXPECT_EQ (plugin().checkBusesLayoutSupported (c.layout()), c.accepted) << c.name();
}

TEST_F (HostedKelvane, LatencyIsOversamplerPlusLookaheadAtEveryRate)
{
    const int oversamplerLatency = HostAnswers::oversamplerLatency();

    struct Row { double rate; int lookahead; };
    // The expected total is the oversampler's latency plus this per-rate lookahead, for example
    // the oversampler's figure plus 144 at 48 kHz.
    for (auto row : { Row { 2000.0, 8 }, Row { 8000.0, 24 }, Row { 44100.0, 132 }, Row { 48000.0, 144 }, Row { 96000.0, 288 } })
    {
        // Releasing first makes each rate a fresh prepare rather than a second prepare on a
        // running instance.
        plugin().releaseResources();
        Vst3Host::prepare (plugin(), row.rate, 512);
        EXPECT_EQ (plugin().getLatencySamples(), oversamplerLatency + row.lookahead) << row.rate;
    }
}

TEST_F (HostedKelvane, LatencyReportedOnceWhenPreparedTwiceAlike)
{
    HostAnswers::LatencyChangeCounter counter;

    Vst3Host::prepare (plugin(), 96000.0, 256);
    plugin().releaseResources();
    plugin().addListener (&counter);
    Vst3Host::prepare (plugin(), 44100.0, 512);
    plugin().releaseResources();
    Vst3Host::prepare (plugin(), 44100.0, 512);
    plugin().removeListener (&counter);
    EXPECT_EQ (counter.latencyChanges, 1);
}
