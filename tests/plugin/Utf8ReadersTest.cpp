#include "plugin/KelvaneProcessor.h"
#include "plugin/ParameterIds.h"
#include "text/Utf8.h"
#include "update/JsonFiles.h"

#include <gtest/gtest.h>

// One table of UTF-8 cases for both readers of outside text: the saved state and the update
// documents. Each must take exactly the well-formed text and refuse the rest whole.
namespace
{
    struct Row { const char* name; std::string bytes; bool wellFormed; };

    // A saved-state block: "VC2!", the text's length, the text and a zero byte.
    juce::MemoryBlock stateBlock (const std::string& text)
    {
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (text.size() + 1));
        block.append (&length, 4);
        block.append (text.data(), text.size());
        block.append ("", 1);
        return block;
    }

    const std::vector<Row> rows {
        { "overlong two-byte C0 80 (NUL)", "\xc0\x80", false },
        { "overlong two-byte C1 B2", "\xc1\xb2", false },
        { "overlong three-byte E0 80 AF ('/')", "\xe0\x80\xaf", false },
        { "overlong three-byte E0 9F BF", "\xe0\x9f\xbf", false },
        { "overlong four-byte F0 8F BF BF", "\xf0\x8f\xbf\xbf", false },
        { "surrogate ED A0 80 (U+D800)", "\xed\xa0\x80", false },
        { "surrogate ED BF BF (U+DFFF)", "\xed\xbf\xbf", false },
        { "largest code point U+10FFFF", "\xf4\x8f\xbf\xbf", true },
        { "one past the largest, U+110000", "\xf4\x90\x80\x80", false },
        { "lead byte F5", "\xf5\x80\x80\x80", false },
        { "truncated three-byte sequence", "\xe2\x82", false },
        { "truncated four-byte sequence before ASCII", "\xf0\x9f\x98x", false },
        { "lone continuation byte", "\x80", false },
        { "continuation byte after ASCII", "a\xbf", false },
        { "valid two-, three- and four-byte text", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb8 \xe4\xb8\xad", true },
        { "plain ASCII", "Kelvane", true },
    };
}

TEST (Utf8Readers, TheValidatorTakesExactlyWellFormedText)
{
    for (const auto& row : rows)
        EXPECT_EQ (Utf8::isWellFormed (row.bytes.data(), row.bytes.size()), row.wellFormed) << row.name;
}

TEST (Utf8Readers, TheSavedStateTakesWellFormedTextAndRefusesTheRestWhole)
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The text in an attribute the reader does not use, beside one it does.
        const auto block = stateBlock ("<Kelvane walnut=\"1\" note=\"" + row.bytes
                                                     + "\"><PARAM id=\"mix\" value=\"61\"/></Kelvane>");
        KelvaneProcessor p;
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (*p.parameters.getRawParameterValue (ParamId::mix) == 61.0f, row.wellFormed);
        EXPECT_EQ ((bool) p.parameters.state.getProperty (StateProperty::walnut, false), row.wellFormed);
    }
}

TEST (Utf8Readers, UpdateDocumentsTakeWellFormedTextAndRefuseTheRestWhole)
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto json = "{ \"schema\": 1, \"note\": \"" + row.bytes + "\" }";
        const auto parsed = qvupdate::parseJsonBytes (json.data(), json.size());
        EXPECT_EQ (qvupdate::isJsonObject (parsed), row.wellFormed);
    }
}
