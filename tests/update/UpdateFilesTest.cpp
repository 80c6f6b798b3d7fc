/*
 * Tests the update checker's helpers without the network service: version comparison, which
 * download links are allowed, how a feed's offers are read, JSON parsing limits, the updates
 * folder and its environment overrides, JSON files written and read whole, and skipped versions,
 * including two processes writing one state file at once. Table tests print the failing row; the
 * folder tests use the UpdateFolder fixture's fresh temporary folder.
 */
#include "UpdateTestSupport.h"
#include "update/Offer.h"
#include "update/UpdateEndpoint.h"
#include "update/UserState.h"
#include "update/Versions.h"

#include <thread>

using namespace qvupdate;

TEST (UpdateVersions, CompareTable)
{
    struct Row { const char* a; const char* b; int expected; };
    // Parts compare as numbers ("1.10" beats "1.9"), missing parts count as zero, a leading v,
    // surrounding spaces and text after a part's digits are ignored, text without digits reads as
    // 0, and a 14-digit part still compares as larger.
    const Row rows[] = {
        { "1.3.1", "1.3.1", 0 }, { "1.10", "1.9", 1 }, { "1.9", "1.10", -1 }, { "v1.4", "1.4.0", 0 },
        { "V2", "1.99", 1 }, { "1.4-beta", "1.4", 0 }, { "1..2", "1.0.2", 0 }, { "beta", "0", 0 },
        { "", "0", 0 }, { " 1.3.2 ", "1.3.1", 1 }, { "1.2.x7", "1.2", 0 }, { "99999999999999", "1", 1 },
    };
    for (auto row : rows)
        EXPECT_EQ (compareVersions (row.a, row.b), row.expected) << row.a << " vs " << row.b;

    EXPECT_EQ (parseVersion ("1..2"), juce::Array<int> ({ 1, 0, 2 }));
    EXPECT_EQ (parseVersion ("beta"), juce::Array<int> ({ 0 }));
    EXPECT_TRUE (parseVersion ("").isEmpty());
}

TEST (UpdateLinks, AllowedAndResolved)
{
    struct Row { const char* link; bool allowed; };
    const Row rows[] = {
        { "https://example.org/x", true }, { "HTTP://LOCALHOST:8080/x", true }, { "http://localhost/x", true },
        { "http://127.0.0.1:9/x", true }, { "http://127.0.0.1/x", true }, { "http://127.0.0.1", false },
        { "http://127.0.0.1.evil.example/x", false }, { "http://example.org/x", false }, { "ftp://x", false },
        { "file:///etc/passwd", false }, { "", false },
    };
    for (auto row : rows)
        EXPECT_EQ (isAllowedLink (row.link), row.allowed) << row.link;

    // A link starting with a slash is placed on the update host over https, and the result passes
    // the link check; a full link is returned unchanged.
    EXPECT_EQ (resolveLink ("/dl/k.zip"), juce::String ("https://") + endpointHost + "/dl/k.zip");
    EXPECT_TRUE (isAllowedLink (resolveLink ("/dl/k.zip")));
    EXPECT_EQ (resolveLink ("https://a/b"), "https://a/b");
}

TEST (UpdateFeed, OffersAreReadForThisPlatform)
{
    const auto feed = juce::JSON::parse (R"({ "schema": 1, "products": {
        "kelvane": { "page": "http://example.org/page", "date": "2026-12-01", "notes": ["  ", " Faster ", 3],
                     "linux": { "version": " 1.4.0 ", "url": " /dl/kelvane.deb ", "sha256": " ABCDEF ", "size": 1234 },
                     "win": { "version": "1.4.0", "url": "/dl/kelvane.exe" } },
        "plainhttp": { "linux": { "version": "2.0", "url": "http://example.org/x" } },
        "lettersonly": { "linux": { "version": "beta", "url": "https://x/y" } },
        "windowsonly": { "win": { "version": "2.0", "url": "https://x/y" } } } })");

    ASSERT_TRUE (isValidFeed (feed));
    // Fields are trimmed, the hash lower-cased, blank notes dropped and the number note turned
    // into text; a disallowed page link is emptied without rejecting the offer.
    const auto offer = findOffer (feed, "kelvane", platformKey());
    ASSERT_TRUE (offer.isValid());
    // The expected values assume a Linux build, where the platform key is linux.
    EXPECT_EQ (platformKey(), "linux");
    EXPECT_EQ (offer.name, "kelvane");
    EXPECT_EQ (offer.version, "1.4.0");
    EXPECT_EQ (offer.url, juce::String ("https://") + endpointHost + "/dl/kelvane.deb");
    EXPECT_EQ (offer.page, "");             // not an allowed link; the offer stays valid
    EXPECT_EQ (offer.sha256, "abcdef");
    EXPECT_EQ (offer.date, "2026-12-01");
    EXPECT_EQ (offer.size, 1234);
    EXPECT_EQ (offer.notes, juce::StringArray ({ "Faster", "3" }));
    EXPECT_FALSE (offer.critical);

    // No offer is found when its link is plain http to another host, its version has no digits, it
    // has no entry for this platform, or the product is missing or unnamed.
    for (auto* product : { "plainhttp", "lettersonly", "windowsonly", "missing", "" })
        EXPECT_FALSE (findOffer (feed, product, platformKey()).isValid()) << product;

    // A feed needs schema as the number 1 and products as an object; a top-level array fails too.
    for (auto* text : { R"({ "schema": 2, "products": {} })", R"({ "schema": 1, "products": [] })", R"([1, 2])", R"({ "schema": "1", "products": {} })" })
        EXPECT_FALSE (isValidFeed (juce::JSON::parse (text))) << text;
}

TEST (UpdateJson, DeeplyNestedDocumentsAreRefusedUnparsed)
{
    const auto bomb = juce::String::repeatedString ("[", 1 << 20);
    EXPECT_TRUE (parseJson (bomb).isVoid());
    // Together the next two checks put the nesting limit between 64 and 65 levels.
    EXPECT_TRUE (parseJson (juce::String::repeatedString ("[", 64) + juce::String::repeatedString ("]", 64)).isArray());
    EXPECT_TRUE (parseJson (juce::String::repeatedString ("{\"a\":", 65) + "1" + juce::String::repeatedString ("}", 65)).isVoid());
    // Brackets inside strings do not count.
    EXPECT_TRUE (parseJson ("{\"a\": \"" + juce::String::repeatedString ("[", 100) + "\\\"\"}").isObject());
}

TEST (UpdateJson, IntegersTooLongForJucesParserAreRefusedUnparsed)
{
    // Found by fuzzing: JUCE gathers the digits in 64 bits and overflowed on this one.
    EXPECT_TRUE (parseJson ("{\"enabled\": 3333333333333333333333}").isVoid());
    // A 20-digit integer part is refused even with a fraction, while the 18-digit integer on the
    // next line is kept exactly as a 64-bit value.
    EXPECT_TRUE (parseJson ("[-12345678901234567890.5]").isVoid());
    EXPECT_EQ ((juce::int64) parseJson ("{\"at\": 123456789012345678}")["at"], (juce::int64) 123456789012345678);
    // Long fractions and exponents are read as doubles, and digits in strings are text.
    EXPECT_NEAR ((double) parseJson ("[0.1000000000000000055511151231257827]")[0], 0.1, 1e-15);
    EXPECT_TRUE (parseJson ("[1e0000000000000000000001]").isArray());
    EXPECT_TRUE (parseJson ("{\"v\": \"33333333333333333333333\"}").isObject());
}

TEST (UpdateJson, BytesThatAreNotTextAreRefusedUnparsed)
{
    struct Row { const char* name; std::string bytes; bool object; };
    const Row rows[] = {
        { "UTF-8", "{\"name\": \"K\xc3\xa9lvane\"}", true },
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf{\"a\": 1}", true },
        { "UTF-16 with a byte-order mark", std::string ("\xff\xfe{\0}\0", 6), true },
        { "text ends at a zero byte", std::string ("{\"a\": 1}\0\xc5\x19", 11), true },
        // Found by fuzzing: JUCE's UTF-8 conversion copied a negative length on these.
        { "lead byte without its continuation", "{\"en\xae" "abled\": false, \"sk\xc5\x19#\x85\x0eV\"}", false },
        { "cut inside a character", "{\"a\": \"\xe2\x82", false },
    };
    // Rows are std::string values built with explicit lengths so embedded zero bytes stay in the
    // data; an object result means the bytes were accepted.
    for (const auto& row : rows)
        EXPECT_EQ (parseJsonBytes (row.bytes.data(), row.bytes.size()).getDynamicObject() != nullptr, row.object) << row.name;
}

TEST_F (UpdateFolder, EnvironmentOverridesAndFolderCreation)
{
    EXPECT_EQ (updatesFolder(), folder);
    EXPECT_EQ (feedUrl(), server.url());

    // A relative path in the override is ignored and the default folder under the user's
    // application data is used instead.
    setenv ("QUORVEL_UPDATE_DIR", "relative/folder", 1);
    EXPECT_EQ (updatesFolder(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                    .getChildFile ("Quorvel/Updates"));
    const auto nested = folder.getChildFile ("a/b/c");
    // Spaces around the path are trimmed and the missing nested folders are created.
    setenv ("QUORVEL_UPDATE_DIR", ("  " + nested.getFullPathName() + "  ").toRawUTF8(), 1);
    EXPECT_EQ (updatesFolder(), nested);
    EXPECT_TRUE (nested.isDirectory());

    setenv ("QUORVEL_UPDATE_FEED", "http://example.org/feed.json", 1);
    // A feed override that is plain http to a non-local host is ignored in favour of the default
    // https feed.
    EXPECT_EQ (feedUrl(), juce::String ("https://") + endpointHost + "/updates.json");
}

TEST_F (UpdateFolder, JsonFilesRoundTripWithCrLfAndLimits)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("attemptedAt", (juce::int64) 1765000000000);
    object->setProperty ("list", juce::Array<juce::var> { 1, "two" });
    const auto file = folder.getChildFile ("x.json");
    writeJsonFile (file, juce::var (object));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_EQ ((juce::int64) readJsonFile (file)["attemptedAt"], (juce::int64) 1765000000000);

    file.replaceWithText ("not json");
    EXPECT_TRUE (readJsonFile (file).isVoid());
    file.replaceWithData ("{\"a\": \"\xc5\x19\"}", 11);
    EXPECT_TRUE (readJsonFile (file).isVoid());   // not UTF-8
    // 2 MiB of spaces plus the two brackets makes 2,097,154 bytes, just over the limit.
    file.replaceWithText ("[" + juce::String::repeatedString (" ", 2 * 1024 * 1024) + "]");
    EXPECT_TRUE (readJsonFile (file).isVoid());   // over 2 MiB
    EXPECT_TRUE (readJsonFile (folder.getChildFile ("missing.json")).isVoid());
}

TEST_F (UpdateFolder, ReadersNeverSeeAHalfWrittenFile)
{
    const auto file = folder.getChildFile ("state.json");
    auto big = [] (int n) {
        auto* o = new juce::DynamicObject();
        o->setProperty ("n", n);
        o->setProperty ("padding", juce::String::repeatedString ("x", 200000 + n));
        return juce::var (o);
    };
    writeJsonFile (file, big (0));

    std::atomic<bool> done { false };
    std::atomic<int> bad { 0 }, reads { 0 };
    std::thread reader ([&] {
        while (! done.load())
        {
            if (! juce::JSON::parse (file.loadFileAsString()).isObject())
                ++bad;
            ++reads;
        }
    });
    // Writes n = 1 to 59, so the value read back at the end must be 59.
    for (int i = 1; i < 60; ++i)
        writeJsonFile (file, big (i));
    done = true;
    reader.join();

    EXPECT_EQ (bad.load(), 0);
    EXPECT_GT (reads.load(), 10);
    EXPECT_EQ ((int) readJsonFile (file)["n"], 59);
}

TEST_F (UpdateFolder, SkippedVersionsHideOlderOffersOnly)
{
    EXPECT_TRUE (updatesEnabled());
    EXPECT_FALSE (isSkipped ("kelvane", "1.4.0"));
    skipVersion ("kelvane", "1.4.0");
    skipVersion ("other", "9");
    EXPECT_TRUE (isSkipped ("kelvane", "1.4.0"));
    // Skipping 1.4.0 also hides older versions but not newer ones, and other products keep their
    // own entries.
    EXPECT_TRUE (isSkipped ("kelvane", "1.3.9"));
    EXPECT_FALSE (isSkipped ("kelvane", "1.4.1"));
    EXPECT_EQ (loadState()["skipped"]["other"].toString(), "9");

    // A state whose skipped field is a number gets an object on the next skip, and the
    // hand-written enabled flag is kept.
    folder.getChildFile ("state.json").replaceWithText ("{ \"enabled\": false, \"skipped\": 5 }");
    EXPECT_FALSE (updatesEnabled());
    skipVersion ("kelvane", "2.0");
    EXPECT_EQ (loadState()["skipped"]["kelvane"].toString(), "2.0");
    EXPECT_FALSE (updatesEnabled());
}

TEST_F (UpdateFolder, TwoProcessesSkippingAtOnceLoseNothing)
{
    // The helper's path comes from a compile definition; each helper run skips versions 1.0.0 to
    // 1.0.299 for its own product in the shared folder.
    const juce::File helper (KELVANE_UPDATE_STRESS_HELPER);
    ASSERT_TRUE (helper.existsAsFile());
    const int rounds = 300;

    juce::ChildProcess first, second;
    ASSERT_TRUE (first.start (juce::StringArray { helper.getFullPathName(), folder.getFullPathName(), "alpha", juce::String (rounds) }));
    ASSERT_TRUE (second.start (juce::StringArray { helper.getFullPathName(), folder.getFullPathName(), "beta", juce::String (rounds) }));

    const auto file = folder.getChildFile ("state.json");
    int invalid = 0, seen = 0;
    // While both helpers write, every read of the state file must parse as an object; seen
    // confirms the file was read at least once.
    while (first.isRunning() || second.isRunning())
    {
        if (file.existsAsFile())
        {
            ++seen;
            if (! juce::JSON::parse (file.loadFileAsString()).isObject())
                ++invalid;
        }
    }
    EXPECT_TRUE (first.waitForProcessToFinish (60000));
    EXPECT_TRUE (second.waitForProcessToFinish (60000));
    EXPECT_EQ (first.getExitCode(), 0u);
    EXPECT_EQ (second.getExitCode(), 0u);

    EXPECT_EQ (invalid, 0);
    EXPECT_GT (seen, 0);
    const auto skipped = loadState()["skipped"];
    // Neither product's last skip may be lost to the other process's writes.
    EXPECT_EQ (skipped["alpha"].toString(), "1.0." + juce::String (rounds - 1));
    EXPECT_EQ (skipped["beta"].toString(), "1.0." + juce::String (rounds - 1));
    // Each helper also re-reads its own entry after every write; any loss fails it.
}
