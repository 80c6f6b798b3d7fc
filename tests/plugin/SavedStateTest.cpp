/*
 * Tests the saved-state format and its reader: a block is the four-byte tag "VC2!", a 32-bit
 * little-endian length, that many bytes of UTF-8 XML and a zero byte. The tests write such a
 * block, read hand-made ones, round-trip every parameter and the walnut flag, refuse damaged
 * blocks while keeping every parameter finite and in range, make load, save and load again agree
 * for documents with unknown content or repeated attributes, and read a stored older state.
 * Helpers build blocks with any tag, length and terminator and snapshot all raw parameter values
 * for comparison.
 */
#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "../support/StateFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Builds a block with any tag, length field and terminator, so tests can write blocks whose
    // header disagrees with their text.
    juce::MemoryBlock blockWith (const char* magic, juce::uint32 length, const std::string& text, bool terminator = true)
    {
        juce::MemoryOutputStream out;
        out.write (magic, 4);
        // MemoryOutputStream::writeInt writes little-endian; the cast keeps the bit pattern, so a
        // length like 0x80000010 arrives as written.
        out.writeInt ((int) length);
        out.write (text.data(), text.size());
        if (terminator)
            out.writeByte (0);
        return out.getMemoryBlock();
    }

    // A well-formed block: the tag the reader expects, the text's true length, and the zero byte.
    juce::MemoryBlock blockWith (const std::string& text)
    {
        return blockWith ("VC2!", (juce::uint32) text.size(), text);
    }

    // Every parameter's raw value keyed by id, so whole states compare with one equality.
    std::map<juce::String, float> valuesOf (KelvaneProcessor& p)
    {
        std::map<juce::String, float> values;
        for (auto* id : ParamId::all)
            values[id] = p.parameters.getRawParameterValue (id)->load();
        return values;
    }

    bool walnutOf (KelvaneProcessor& p)
    {
        // A state without the walnut property reads as false.
        return (bool) p.parameters.state.getProperty (StateProperty::walnut, false);
    }

    using StateFixtures::setRealValue;
    constexpr auto& nonDefaults = StateFixtures::everyParameterChanged;

    // KELVANE_TEST_FIXTURES names the folder holding the stored binary states.
    juce::File fixture (const char* name) { return juce::File (KELVANE_TEST_FIXTURES).getChildFile (name); }
}

TEST (SavedState, WritesVc2BlockWithTerminatedXmlOfAllParameters)
{
    KelvaneProcessor p;
    p.parameters.state.setProperty (StateProperty::walnut, true, nullptr);
    juce::MemoryBlock block;
    p.getStateInformation (block);

    // Four bytes of tag, four of length and the zero byte make 9, the size of a block with empty
    // text.
    ASSERT_GE (block.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    const auto n = juce::ByteOrder::littleEndianInt (bytes + 4);
    // With 500 bytes of XML the block is 509 long and its zero byte sits at offset 508.
    EXPECT_EQ ((size_t) n + 9, block.getSize());
    EXPECT_EQ (bytes[8 + n], 0);

    // Parsed from exactly n bytes, leaving out the terminator.
    auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) n));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Kelvane");
    EXPECT_TRUE (xml->getBoolAttribute ("walnut"));
    // One child element per parameter and nothing else.
    EXPECT_EQ (xml->getNumChildElements(), (int) std::size (ParamId::all));
    for (auto* id : ParamId::all)
        EXPECT_NE (xml->getChildByAttribute ("id", id), nullptr) << id;
}

TEST (SavedState, ReadsHandMadeBlock)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Kelvane walnut=\"1\"><PARAM id=\"drive\" value=\"7.5\"/>"
                            "<PARAM id=\"mode\" value=\"5\"/></Kelvane>";
    KelvaneProcessor p;
    const auto block = blockWith (xml);
    p.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (*p.parameters.getRawParameterValue (ParamId::drive), 7.5f);
    // Mode is stored and read as the choice index, 5 being the sixth choice.
    EXPECT_FLOAT_EQ (*p.parameters.getRawParameterValue (ParamId::mode), 5.0f);
    // Bias is not in the document and reads as its default of 35.
    EXPECT_FLOAT_EQ (*p.parameters.getRawParameterValue (ParamId::bias), 35.0f);
    EXPECT_TRUE (walnutOf (p));

    // A length beyond the data is cut to what is present.
    KelvaneProcessor q;
    // No terminator and a length of 100000 for far less text: the reader must stop at the end of
    // the data.
    const auto longLength = blockWith ("VC2!", 100000, xml, false);
    q.setStateInformation (longLength.getData(), (int) longLength.getSize());
    EXPECT_FLOAT_EQ (*q.parameters.getRawParameterValue (ParamId::drive), 7.5f);
}

TEST (SavedState, RoundTripRestoresEveryParameterAndWalnut)
{
    const auto block = StateFixtures::stateWithEveryParameterChanged();

    KelvaneProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    for (auto [id, value] : nonDefaults)
        EXPECT_NEAR (*restored.parameters.getRawParameterValue (id), value, 1e-4f) << id;
    EXPECT_TRUE (walnutOf (restored));

    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // The resave is byte for byte the block that was loaded.
    EXPECT_EQ (again, block);
}

TEST (SavedState, StateWithoutWalnutOpensBlackAndGold)
{
    KelvaneProcessor p;
    p.parameters.state.setProperty (StateProperty::walnut, true, nullptr);
    const auto block = blockWith ("<Kelvane><PARAM id=\"drive\" value=\"2\"/></Kelvane>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    // Walnut is not kept from before the load: a document without it turns it off.
    EXPECT_FALSE (walnutOf (p));
}

TEST (SavedState, DamagedBlocksLeaveParametersInRangeAndFinite)
{
    struct Case { const char* name; juce::MemoryBlock block; bool changesNothing; };
    std::vector<Case> cases;

    // Every prefix of a header, from no bytes up to the tag and length field with no text after
    // them.
    for (size_t size = 0; size <= 8; ++size)
        cases.push_back ({ "short block", juce::MemoryBlock ("VC2!\x10\0\0\0", size), true });
    cases.push_back ({ "other magic", blockWith ("VC3!", 20, "<Kelvane/>"), true });
    // A length of zero hides text that is present, so none of it may be read.
    cases.push_back ({ "zero length", blockWith ("VC2!", 0, "<Kelvane><PARAM id=\"drive\" value=\"9\"/></Kelvane>"), true });
    // A length with the top bit set is refused, not taken as negative or as a huge size.
    cases.push_back ({ "top bit set", blockWith ("VC2!", 0x80000010u, "<Kelvane><PARAM id=\"drive\" value=\"9\"/></Kelvane>"), true });
    cases.push_back ({ "not xml", blockWith ("this is not xml at all"), true });
    cases.push_back ({ "binary noise", blockWith (std::string ("\x01\xff\xfe<<\x80", 6)), true });
    // Malformed UTF-8 made JUCE's XML parser read past the end of the text (found by fuzzing).
    cases.push_back ({ "malformed UTF-8", blockWith ("<Kelvane walnut=\"1\"><PARAM id=\"drive\" value=\"9\"/>\xd9lue</Kelv\xe1ne>"), true });
    // The text ends partway through a multi-byte character.
    cases.push_back ({ "cut inside a character", blockWith ("<Kelvane><PARAM id=\"drive\" value=\"9\"/></Kelvane>\xe2\x82"), true });
    // An element named with the overlong pair C1 B2, which JUCE's own check let through (found
    // by twenty minutes of fuzzing): the whole block is refused.
    {
        juce::MemoryBlock found;
        EXPECT_TRUE (fixture ("state-mix-lost-on-resave.bin").loadFileAsData (found));
        cases.push_back ({ "overlong UTF-8 in an element name", found, true });
    }
    // JUCE's parser looped for ever on markup followed by text inside an element (found by
    // fuzzing): comments and processing instructions past the declaration are refused.
    {
        juce::MemoryBlock found;
        EXPECT_TRUE (fixture ("state-parser-loops-on-markup.bin").loadFileAsData (found));
        cases.push_back ({ "processing instruction inside an element", found, true });
    }
    cases.push_back ({ "comment followed by text", blockWith ("<Kelvane><!-- x -->text<PARAM id=\"drive\" value=\"9\"/></Kelvane>"), true });
    cases.push_back ({ "second declaration", blockWith ("<?xml version=\"1.0\"?><Kelvane><?xml x?>t<PARAM id=\"drive\" value=\"9\"/></Kelvane>"), true });
    // changesNothing is false from here on: these cases may move values, but only to finite values
    // in range.
    cases.push_back ({ "out of range", blockWith ("<Kelvane><PARAM id=\"input\" value=\"99\"/><PARAM id=\"mode\" value=\"17\"/>"
                                                  "<PARAM id=\"mix\" value=\"-40\"/></Kelvane>"), false });
    cases.push_back ({ "not numbers", blockWith ("<Kelvane><PARAM id=\"drive\" value=\"loud\"/><PARAM id=\"bias\" value=\"\"/></Kelvane>"), false });
    // 1e999 is too large for a float.
    cases.push_back ({ "nan and inf", blockWith ("<Kelvane><PARAM id=\"drive\" value=\"nan\"/><PARAM id=\"input\" value=\"inf\"/>"
                                                 "<PARAM id=\"output\" value=\"-inf\"/><PARAM id=\"warmth\" value=\"1e999\"/></Kelvane>"), false });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KelvaneProcessor p;
        setRealValue (p, ParamId::drive, 6.0f);
        // Values off their defaults, so an untouched parameter is told apart from one reset by the
        // load.
        setRealValue (p, ParamId::input, 2.0f);
        const auto before = valuesOf (p);

        p.setStateInformation (c.block.getData(), (int) c.block.getSize());

        for (auto* id : ParamId::all)
        {
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.parameters.getParameter (id));
            const auto value = p.parameters.getRawParameterValue (id)->load();
            const auto& range = param->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (value)) << id;
            EXPECT_GE (value, range.start) << id;
            EXPECT_LE (value, range.end) << id;
            // Exact equality: a refused block must not touch any value, not even by rounding.
            if (c.changesNothing)
                EXPECT_EQ (value, before.at (id)) << id;
        }
    }

    // Unreadable entries keep the current value rather than jumping somewhere.
    KelvaneProcessor p;
    setRealValue (p, ParamId::drive, 6.0f);
    const auto block = blockWith ("<Kelvane><PARAM id=\"drive\" value=\"nan\"/><PARAM id=\"input\" value=\"99\"/></Kelvane>");
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (*p.parameters.getRawParameterValue (ParamId::drive), 6.0f);
    // Drive's nan keeps 6 rather than resetting; input's 99 is clamped to the top of its range,
    // 12.
    EXPECT_FLOAT_EQ (*p.parameters.getRawParameterValue (ParamId::input), 12.0f);
}

TEST (SavedState, WhatIsLoadedSavesToWhatLoadsTheSame)
{
    // Elements, attributes and text the reader does not know, in any place, are left out the
    // same way every time: load, save, load again gives the same parameters and finish.
    const std::vector<std::string> documents {
        "<Kelvane walnut=\"1\">0\"/><PARAM id=\"mix\" value=\"61.0\"/><PARAM id=\"output\" value=\"-3\"/></Kelvane>",
        "<Kelvane walnut=\"1\" colour=\"red\"><Odd><PARAM id=\"mix\" value=\"20\"/></Odd><PARAM id=\"mix\" value=\"61\"/></Kelvane>",
        "<Kelvane><PARAMS id=\"mix\" value=\"20\"/><PARAM id=\"mix\" value=\"61\" extra=\"x\">text</PARAM>"
        "<PARAM id=\"nothing\" value=\"3\"/><PARAM id=\"drive\"/></Kelvane>",
        "<Kelvane walnut=\"1\"><PARAM id=\"mix\" value=\"61\"/><PARAM id=\"mix\" value=\"10\"/>tail</Kelvane>",
    };
    // Each document has mix 61 as a direct child PARAM with a usable value; the rest tries stray
    // text after the root tag, an unknown attribute and a nested Odd element, a PARAMS tag, an
    // extra attribute and inner text, an unknown id and a missing value, and a second mix of 10
    // after the first, all of which the expected 61 shows are left out.
    for (const auto& document : documents)
    {
        SCOPED_TRACE (document);
        KelvaneProcessor first;
        // Drive starts off its default, so whether the load keeps it or resets it has to come out
        // the same in each round trip.
        setRealValue (first, ParamId::drive, 6.0f);
        const auto block = blockWith (document);
        first.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (*first.parameters.getRawParameterValue (ParamId::mix), 61.0f);

        juce::MemoryBlock saved;
        first.getStateInformation (saved);
        KelvaneProcessor second;
        second.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (valuesOf (second), valuesOf (first));
        EXPECT_EQ ((bool) second.parameters.state.getProperty (StateProperty::walnut, false),
                   (bool) first.parameters.state.getProperty (StateProperty::walnut, false));

        juce::MemoryBlock savedAgain;
        second.getStateInformation (savedAgain);
        KelvaneProcessor third;
        third.setStateInformation (savedAgain.getData(), (int) savedAgain.getSize());
        // A third load after a second save shows the result has settled after one round.
        EXPECT_EQ (valuesOf (third), valuesOf (first));
    }
}

TEST (SavedState, RepeatedAttributesLoadAndSaveAsTheFirst)
{
    // Found by fuzzing: the tree kept both values, the parameter took the first and a saved
    // state the last, so saving and reopening changed the output level.
    const auto block = blockWith ("<Kelvane walnut=\"1\" walnut=\"0\">"
                                  "<PARAM id=\"output\" value=\"3\" value=\"-12\"/>"
                                  "<PARAM id=\"drive\" id=\"input\" value=\"8\"/></Kelvane>");
    KelvaneProcessor loaded;
    loaded.setStateInformation (block.getData(), (int) block.getSize());
    // The first of each repeated attribute wins: output 3, id drive, walnut 1.
    EXPECT_FLOAT_EQ (*loaded.parameters.getRawParameterValue (ParamId::output), 3.0f);
    EXPECT_FLOAT_EQ (*loaded.parameters.getRawParameterValue (ParamId::drive), 8.0f);
    EXPECT_TRUE (walnutOf (loaded));

    juce::MemoryBlock saved;
    loaded.getStateInformation (saved);
    KelvaneProcessor reopened;
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (valuesOf (reopened), valuesOf (loaded));
    EXPECT_TRUE (walnutOf (reopened));
}

// A project saved by release 1.3.1; every later build must read it to the same values.
// A state saved by version 1.3.1 (every one of its twelve parameters changed, walnut): it
// restores them all, the true-peak switch it did not know reopens off, as it sounded, and
// MATCH at its default.
TEST (SavedState, LoadsStateSavedBy131)
{
    juce::MemoryBlock block;
    const auto file = fixture ("state-1.3.1.bin");
    ASSERT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();

    KelvaneProcessor p;
    // Set against what the old state should give, so the checks prove the load reset them rather
    // than left them alone.
    setRealValue (p, ParamId::truepeak, 1.0f);
    setRealValue (p, ParamId::match, 10.0f);
    p.setStateInformation (block.getData(), (int) block.getSize());
    for (auto [id, value] : nonDefaults)
        if (juce::String (id) != ParamId::truepeak && juce::String (id) != ParamId::match)
            EXPECT_NEAR (*p.parameters.getRawParameterValue (id), value, 1e-4f) << id;
    EXPECT_EQ (*p.parameters.getRawParameterValue (ParamId::truepeak), 0.0f);
    EXPECT_EQ (*p.parameters.getRawParameterValue (ParamId::match), 100.0f);   // its default: 1.3.1 had no reference
    EXPECT_TRUE (walnutOf (p));
}

TEST (SavedState, TruePeakIsRestoredWhenSavedAndOffWhenAbsent)
{
    struct Case { const char* name; std::string xml; float expected; };
    const Case cases[] = {
        { "saved on", "<Kelvane><PARAM id=\"drive\" value=\"2\"/><PARAM id=\"truepeak\" value=\"1\"/></Kelvane>", 1.0f },
        { "saved off", "<Kelvane><PARAM id=\"truepeak\" value=\"0\"/></Kelvane>", 0.0f },
        { "absent", "<Kelvane><PARAM id=\"drive\" value=\"2\"/></Kelvane>", 0.0f },
    };
    for (const auto& c : cases)
    {
        KelvaneProcessor p;
        // Each case starts from the opposite value, so a load that left the switch alone would
        // fail; absent means off even when it was on before.
        setRealValue (p, ParamId::truepeak, 1.0f - c.expected);
        const auto block = blockWith (c.xml);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (*p.parameters.getRawParameterValue (ParamId::truepeak), c.expected) << c.name;
    }
}
