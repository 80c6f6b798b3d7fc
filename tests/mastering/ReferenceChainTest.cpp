// The reference match in the chain: a degraded copy mastered toward the original in one pass
// comes out with the original's balance, as much of it as MATCH asks for.
#include "../support/ChainHarness.h"
#include "../support/MatchFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace MatchFixtures;

    // How far the master's balance is from the reference's: the RMS over the third-octave bands
    // from 63 Hz to 16 kHz of the difference, its mean taken out. Measured over the song's
    // second half, once the match has been designed.
    double balanceError (const juce::AudioBuffer<float>& master, const ReferenceFingerprint& reference)
    {
        const int half = master.getNumSamples() / 2;
        juce::AudioBuffer<float> later (2, master.getNumSamples() - half);
        for (int c = 0; c < 2; ++c)
            later.copyFrom (c, 0, master, c, half, later.getNumSamples());
        const auto heard = fingerprintOf (later);
        const int from = ThirdOctaveBands::bandOf (63.0), to = ThirdOctaveBands::bandOf (16000.0);
        double mean = 0.0;
        for (int b = from; b <= to; ++b)
            mean += heard.midDb[(size_t) b] - reference.midDb[(size_t) b];
        mean /= to - from + 1;
        double squares = 0.0;
        for (int b = from; b <= to; ++b)
            squares += std::pow (heard.midDb[(size_t) b] - reference.midDb[(size_t) b] - mean, 2.0);
        return std::sqrt (squares / (to - from + 1));
    }
}

TEST (ReferenceChain, ADegradedCopyMasteredTowardTheOriginalTakesItsBalanceAsFarAsMatchSays)
{
    const auto original = MatchFixtures::original();
    const auto reference = fingerprintOf (original);
    const auto mix = degraded (original);

    std::optional<ReferenceMatcher::Design> design;
    const auto master = [&] (float match) {
        MasteringChain::Controls controls;
        controls.kel = true;
        controls.mode = 5;   // Streaming: its tone curve is one the match must see past
        controls.match = match;
        ChainHarness chain (controls, rate);
        chain.chain.setOffline (true);
        chain.chain.setReference (reference);
        const auto error = balanceError (chain.processed (mix), reference);
        design = chain.chain.getMatchDesign();
        return error;
    };
    const double none = master (0.0f), half = master (50.0f), full = master (100.0f);
    EXPECT_GT (none, 1.5);
    EXPECT_LT (full, 0.3 * none) << none << " " << full;
    EXPECT_GT (half, 0.3 * none) << none << " " << half;
    EXPECT_LT (half, 0.7 * none) << none << " " << half;

    // What the readout says of the match agrees with what the master measures.
    ASSERT_TRUE (design.has_value());
    EXPECT_NEAR (design->summary.beforeDb, none, 0.4);
    EXPECT_NEAR (design->summary.afterDb (0.5f), half, 0.4);
    EXPECT_NEAR (design->summary.afterDb (1.0f), full, 0.4);

    // Offline, the same every time.
    EXPECT_EQ (master (100.0f), full);

    // Without a reference there is no design to show.
    ChainHarness plain ({}, rate);
    EXPECT_FALSE (plain.chain.getMatchDesign().has_value());
}

TEST (ReferenceChain, TheReferencesLoudnessIsTheGoalAndItsLowerTruePeakTheCeiling)
{
    // The reference is quieter than Streaming's -14 LUFS and peaks lower than its -1 dBTP: the
    // single pass lands on the reference's loudness, under its peak.
    const auto original = MatchFixtures::original();
    const auto reference = fingerprintOf (original);
    ASSERT_LT (reference.integratedLufs, -15.0f);
    ASSERT_LT (reference.truePeakDbtp, -1.5f);
    const auto mix = degraded (original);

    MasteringChain::Controls controls;
    controls.kel = true;
    controls.mode = 5;
    ChainHarness chain (controls, rate);
    chain.chain.setOffline (true);
    chain.chain.setReference (reference);
    const auto out = chain.processed (mix);
    juce::AudioBuffer<float> aligned (2, out.getNumSamples() - chain.latency());
    for (int c = 0; c < 2; ++c)
        aligned.copyFrom (c, 0, out, c, chain.latency(), aligned.getNumSamples());
    EXPECT_NEAR (fingerprintOf (aligned).integratedLufs, reference.integratedLufs, 0.5);
    EXPECT_LE (aligned.getMagnitude (0, aligned.getNumSamples()), juce::Decibels::decibelsToGain (reference.truePeakDbtp - 0.5f) + 1e-6f);

    // Forgotten, the target's goals are back.
    chain.chain.setReference (std::nullopt);
    chain.run (aligned);
    EXPECT_FLOAT_EQ (chain.report().limiterCeiling, juce::Decibels::decibelsToGain (-1.5f));
}

// A host preparing again (or a render after listening first) keeps the song's match, in force
// from the first sample, as KEL AI keeps its result; a new rate measures the song afresh.
TEST (ReferenceChain, TheMatchSurvivesPreparingAgainAtTheSameRateOnly)
{
    using namespace MatchFixtures;
    const auto original = MatchFixtures::original();
    MasteringChain::Controls controls;
    controls.kel = true;
    ChainHarness chain (controls, rate);
    chain.chain.setOffline (true);
    chain.chain.setReference (fingerprintOf (original));
    chain.processed (degraded (original));
    const auto design = chain.chain.getMatchDesign();
    ASSERT_TRUE (design.has_value());

    // The first block after preparing again is matched as the last one before: the same
    // silence-free noise through a chain prepared afresh without a song heard differs.
    chain.prepare (rate, 512);
    ASSERT_TRUE (chain.chain.getMatchDesign().has_value());
    EXPECT_EQ (chain.chain.getMatchDesign()->curves.mid, design->curves.mid);
    juce::AudioBuffer<float> first (2, 512);
    for (int c = 0; c < 2; ++c)
        first.copyFrom (c, 0, original, c, 0, 512);
    auto kept = first, fresh = first;
    chain.run (kept);
    ChainHarness unheard (controls, rate);
    unheard.chain.setOffline (true);
    unheard.chain.setReference (fingerprintOf (original));
    unheard.run (fresh);
    double difference = 0.0;
    for (int i = 0; i < 512; ++i)
        difference += std::abs (kept.getSample (0, i) - fresh.getSample (0, i));
    EXPECT_GT (difference, 0.01);

    chain.prepare (44100.0, 512);
    EXPECT_FALSE (chain.chain.getMatchDesign().has_value());
}
