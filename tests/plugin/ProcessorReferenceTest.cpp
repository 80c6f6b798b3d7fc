/*
 * Tests how the processor takes, keeps and refuses a reference fingerprint. A reference can be set
 * directly, travels in the saved state as one text line under StateProperty::reference, and can be
 * loaded from an audio file by loadReference, which returns at once and finishes later. The
 * helpers save and reload state as a host would, plant a raw line in a source processor's tree,
 * and wait on the message loop until loading ends. The fixture song's fingerprint is worked out
 * once and shared, so every comparison uses the same text.
 */
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "../support/MatchFixtures.h"
#include "../support/MessageLoop.h"
#include "../support/StateFixtures.h"
#include "../support/TempFolder.h"
#include "../support/WavFiles.h"

#include <gtest/gtest.h>

// The plug-in's reference: read from a file off the message thread, kept in the saved state,
// refused whole when damaged, and never half-taken.
namespace
{
    juce::MemoryBlock stateOf (KelvaneProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void load (KelvaneProcessor& p, const juce::MemoryBlock& block) { p.setStateInformation (block.getData(), (int) block.getSize()); }

    // Writes the line straight into the state tree, past setReference, so damaged text reaches the
    // saved block unchanged.
    juce::MemoryBlock withReferenceLine (KelvaneProcessor& source, const std::string& line)
    {
        source.parameters.state.setProperty (StateProperty::reference, juce::String (line), nullptr);
        return stateOf (source);
    }

    const ReferenceFingerprint& songFingerprint()
    {
        // A function-local static: computed on the first call and reused by every later one.
        static const auto f = MatchFixtures::fingerprintOf (MatchFixtures::original());
        return f;
    }

    // Loads a file as the REFERENCE key does and waits for the outcome.
    void loadAndWait (KelvaneProcessor& p, const juce::File& file)
    {
        p.loadReference (file);
        // Still loading right after the call, so the work finishes later; the wait then polls
        // until it is done or runUntil's limit of 30000 runs out.
        EXPECT_TRUE (p.isLoadingReference());
        EXPECT_TRUE (runUntil ([&] { return ! p.isLoadingReference(); }, 30000)) << file.getFileName();
    }
}

TEST (ProcessorReference, ASessionReopensWithItsReferenceWithoutTheFileAndAStateWithoutOneForgetsIt)
{
    KelvaneProcessor source;
    source.setReference (songFingerprint());
    StateFixtures::setRealValue (source, ParamId::match, 42.5f);
    const auto saved = stateOf (source);

    KelvaneProcessor reopened;
    load (reopened, saved);
    ASSERT_TRUE (reopened.getReference().has_value());
    // Compared as text, so every field of the fingerprint has to survive the save.
    EXPECT_EQ (reopened.getReference()->toText(), songFingerprint().toText());
    EXPECT_NEAR (reopened.parameters.getRawParameterValue (ParamId::match)->load(), 42.5f, 1e-4f);
    EXPECT_TRUE (reopened.getReferenceProblem().isEmpty());
    EXPECT_EQ (stateOf (reopened), saved);   // what it reopens with, it saves again

    source.setReference (std::nullopt);
    // Loading a state without a reference clears the one already held instead of keeping it.
    load (reopened, stateOf (source));
    EXPECT_FALSE (reopened.getReference().has_value());
    EXPECT_FALSE (reopened.parameters.state.hasProperty (StateProperty::reference));
}

TEST (ProcessorReference, ADamagedSavedReferenceIsLeftOutWholeAndTheRestOfTheStateLoads)
{
    const auto line = songFingerprint().toText();
    auto louder = songFingerprint();
    louder.integratedLufs = 6.0f;
    // Five ways the saved line can be wrong: the last 20 characters cut off, the first " 2 "
    // turned into a word, an integrated loudness of 6 that must be refused, a header version of 9
    // instead of 1, and no text at all.
    const std::pair<const char*, std::string> damaged[] = {
        { "cut short", line.substr (0, line.size() - 20) },
        { "a number changed to a word", juce::String (line).replaceFirstOccurrenceOf (" 2 ", " two ").toStdString() },
        { "out of bounds", louder.toText() },
        { "a later version", juce::String (line).replaceFirstOccurrenceOf ("kelvane-reference 1 ", "kelvane-reference 9 ").toStdString() },
        { "empty", "" },
    };
    for (const auto& [what, text] : damaged)
    {
        SCOPED_TRACE (what);
        KelvaneProcessor source;
        // A changed drive shows the rest of the state still loads when the reference is thrown
        // out.
        StateFixtures::setRealValue (source, ParamId::drive, 7.5f);
        const auto block = withReferenceLine (source, text);

        KelvaneProcessor p;
        p.setReference (songFingerprint());   // a reference in use before is not kept either
        load (p, block);
        EXPECT_FALSE (p.getReference().has_value());
        EXPECT_FALSE (p.parameters.state.hasProperty (StateProperty::reference));
        EXPECT_NEAR (p.parameters.getRawParameterValue (ParamId::drive)->load(), 7.5f, 1e-4f);
        EXPECT_TRUE (p.getReferenceProblem().contains ("damaged")) << p.getReferenceProblem();
    }
}

TEST (ProcessorReference, FilesAreReadInTheBackgroundAndBadOnesAreRefusedWithTheirReasonLeavingTheReferenceAsItWas)
{
    // Five test files: the song itself, its first 5 seconds, 20 seconds of silence, one channel of
    // the song, and text saved under a .wav name; missing.wav is never written.
    const auto folder = makeTempFolder ("kelvane-reference");
    const auto song = MatchFixtures::original();
    writeWav (folder.getChildFile ("good.wav"), song, MatchFixtures::rate);

    juce::AudioBuffer<float> shortClip (2, (int) (5 * MatchFixtures::rate));
    shortClip.copyFrom (0, 0, song, 0, 0, shortClip.getNumSamples());
    shortClip.copyFrom (1, 0, song, 1, 0, shortClip.getNumSamples());
    writeWav (folder.getChildFile ("short.wav"), shortClip, MatchFixtures::rate);

    juce::AudioBuffer<float> silence (2, (int) (20 * MatchFixtures::rate));
    silence.clear();
    writeWav (folder.getChildFile ("silent.wav"), silence, MatchFixtures::rate);

    juce::AudioBuffer<float> mono (1, song.getNumSamples());
    mono.copyFrom (0, 0, song, 0, 0, song.getNumSamples());
    writeWav (folder.getChildFile ("mono.wav"), mono, MatchFixtures::rate);

    folder.getChildFile ("notes.wav").replaceWithText ("not audio");

    KelvaneProcessor p;
    p.prepareToPlay (MatchFixtures::rate, 512);
    loadAndWait (p, folder.getChildFile ("good.wav"));
    ASSERT_TRUE (p.getReference().has_value()) << p.getReferenceProblem();
    // The reference is named after the file, without its folder.
    EXPECT_EQ (p.getReference()->name, "good.wav");
    // Within 0.01 LU of the buffer's own fingerprint, so writing and reading the WAV must not move
    // the loudness measurably.
    EXPECT_NEAR (p.getReference()->integratedLufs, songFingerprint().integratedLufs, 0.01f);
    EXPECT_TRUE (p.parameters.state.hasProperty (StateProperty::reference));
    const auto kept = p.getReference()->toText();

    const std::pair<const char*, const char*> refused[] = {
        { "short.wav", "shorter than 10 seconds" },
        { "silent.wav", "silent" },
        { "mono.wav", "mono and the song stereo" },
        { "notes.wav", "not an audio file" },
        { "missing.wav", "not there" },
    };
    for (const auto& [file, says] : refused)
    {
        SCOPED_TRACE (file);
        loadAndWait (p, folder.getChildFile (file));
        // Each refusal names the file first and then gives its reason.
        EXPECT_TRUE (p.getReferenceProblem().startsWith (file)) << p.getReferenceProblem();
        EXPECT_TRUE (p.getReferenceProblem().contains (says)) << p.getReferenceProblem();
        ASSERT_TRUE (p.getReference().has_value());
        EXPECT_EQ (p.getReference()->toText(), kept);
    }

    // A good file after a refusal clears what was said.
    loadAndWait (p, folder.getChildFile ("good.wav"));
    EXPECT_TRUE (p.getReferenceProblem().isEmpty());
    // Reached only if no assert above has failed; otherwise the folder stays behind.
    folder.deleteRecursively();
}
