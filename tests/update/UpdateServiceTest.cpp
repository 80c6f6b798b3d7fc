/*
 * Tests the shared update service against the fixture's local feed server and temporary folder:
 * when a check starts, what a successful or failed fetch writes to the feed cache, which offers
 * are shown, and how long the service lives. Checks deliver their results on the message thread,
 * so each test drives the message loop through waitForDelivery before reading results.
 */
#include "UpdateTestSupport.h"
#include "update/UpdateEndpoint.h"
#include "update/UserState.h"

using namespace qvupdate;

namespace
{
    // Counts result notifications and records whether the latest one arrived on the message
    // thread.
    struct CountingListener : Service::Listener
    {
        void updateInfoChanged() override
        {
            ++calls;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        }
        int calls = 0;
        bool onMessageThread = false;
    };

    // One hour in milliseconds, the unit of the cache's time stamps.
    constexpr juce::int64 hour = 3600000;
}

TEST_F (UpdateFolder, FetchesCachesAndOffersANewerVersion)
{
    server.respond ({ 200, feedOffering ("1.4.0") });
    auto service = Service::getShared();
    CountingListener listener;
    service->addListener (&listener);

    const auto before = juce::Time::currentTimeMillis();
    service->checkIfDue();                              // no cache yet: starts at once
    EXPECT_TRUE (service->isChecking());
    ASSERT_TRUE (waitForDelivery (*service));
    service->removeListener (&listener);

    EXPECT_EQ (listener.calls, 1);
    EXPECT_TRUE (listener.onMessageThread);
    EXPECT_EQ (service->getLastError(), "");
    EXPECT_TRUE (server.lastRequest().startsWith ("GET /updates.json"));
    EXPECT_TRUE (server.lastRequest().containsIgnoreCase ("Accept: application/json"));
    EXPECT_TRUE (server.lastRequest().containsIgnoreCase ("Cache-Control: no-cache"));

    const auto c = cache();
    EXPECT_GE ((juce::int64) c["fetchedAt"], before);
    // A successful fetch sets both time stamps to the same moment, and the cache file lists
    // attemptedAt, fetchedAt and feed in that order.
    EXPECT_EQ ((juce::int64) c["fetchedAt"], (juce::int64) c["attemptedAt"]);
    EXPECT_TRUE (isValidFeed (c["feed"]));
    const auto text = folder.getChildFile ("feed.json").loadFileAsString();
    EXPECT_LT (text.indexOf ("attemptedAt"), text.indexOf ("fetchedAt"));
    EXPECT_LT (text.indexOf ("fetchedAt"), text.indexOf ("\"feed\""));

    const auto offer = service->offerFor ("kelvane", "1.3.1");
    EXPECT_TRUE (offer.isValid());
    EXPECT_EQ (offer.version, "1.4.0");
    // Only a version newer than the installed one is offered: 1.4.0 over 1.3.1, but nothing to
    // 1.4.0 or 1.5.
    EXPECT_FALSE (service->offerFor ("kelvane", "1.4.0").isValid());
    EXPECT_FALSE (service->offerFor ("kelvane", "1.5").isValid());

    // Another service in this or another process sees the cached feed without going online.
    service.reset();
    auto next = Service::getShared();
    EXPECT_TRUE (next->offerFor ("kelvane", "1.3.1").isValid());
    // The fresh cache makes no check due, so the server still counts one request.
    next->checkIfDue();
    EXPECT_FALSE (next->isChecking());
    EXPECT_EQ (server.requests(), 1);
}

TEST_F (UpdateFolder, SkippedAndCriticalOffers)
{
    struct Row { const char* offered; const char* skipped; bool critical; bool shown; };
    // A skipped version hides the same or older offers unless the offer is critical, which shows
    // even when skipped.
    const Row rows[] = {
        { "1.4.0", "1.4.0", false, false }, { "1.3.9", "1.4.0", false, false }, { "1.4.1", "1.4.0", false, true },
        { "1.4.0", "1.4.0", true, true },
    };
    for (auto row : rows)
    {
        // Deleting the state file clears the skips of earlier rows.
        folder.getChildFile ("state.json").deleteFile();
        skipVersion ("kelvane", row.skipped);
        writeCache (juce::Time::currentTimeMillis(), juce::Time::currentTimeMillis(), feedOffering (row.offered, row.critical));
        Service service;
        EXPECT_EQ (service.offerFor ("kelvane", "1.3.1").isValid(), row.shown) << row.offered << (row.critical ? " critical" : "");
    }
}

TEST_F (UpdateFolder, DisabledStartsNothingButTheCachedOfferShows)
{
    folder.getChildFile ("state.json").replaceWithText ("{ \"enabled\": false }");
    // 30 hours is past the 20-hour interval that CheckRhythm tests.
    const auto longAgo = juce::Time::currentTimeMillis() - 30 * hour;   // a check would be due
    writeCache (longAgo, longAgo, feedOffering ("2.0"));
    Service service;
    service.checkIfDue();
    EXPECT_FALSE (service.isChecking());
    EXPECT_TRUE (service.offerFor ("kelvane", "1.3.1").isValid());
    EXPECT_EQ (server.requests(), 0);
}

TEST_F (UpdateFolder, CheckRhythm)
{
    struct Row { const char* name; juce::int64 fetchedAgo, attemptedAgo; bool starts; };
    // A check is due once the last success is at least 20 hours old, unless the last attempt
    // failed under an hour ago; time stamps in the future start nothing.
    const Row rows[] = {
        { "success 19 h ago", 19 * hour, 19 * hour, false },
        { "success exactly 20 h ago", 20 * hour, 20 * hour, true },
        { "failure 59 min ago, success 21 h ago", 21 * hour, 59 * 60000, false },
        { "failure 61 min ago, success 21 h ago", 21 * hour, 61 * 60000, true },
        { "failure 2 h ago, success 3 h ago", 3 * hour, 2 * hour, false },
        { "clock set back", -hour, -hour, false },
    };
    server.respond ({ 200, feedOffering ("1.4.0") });
    for (auto row : rows)
    {
        const auto now = juce::Time::currentTimeMillis();
        writeCache (now - row.fetchedAgo, now - row.attemptedAgo);
        Service service;
        service.checkIfDue();
        EXPECT_EQ (service.isChecking(), row.starts) << row.name;
        // Waiting lets a started check finish before the next row rewrites the cache.
        waitForDelivery (service);
    }
}

TEST_F (UpdateFolder, FailuresReportTheirTextAndOnlyTouchAttemptedAt)
{
    const auto valid = feedOffering ("1.4.0");
    // Pads the 31-character empty feed with spaces before its last brace up to the given size, so
    // exactly(1048576) inserts 1,048,545 spaces.
    auto exactly = [] (size_t size) {
        std::string body = "{ \"schema\": 1, \"products\": {} }";
        body.insert (body.size() - 1, size - body.size(), ' ');
        return body;
    };

    struct Row { const char* name; LocalHttpServer::Response response; juce::String error; };
    // Any status other than 200, including 304, fails with the code in its text; 1 MiB (1,048,576
    // bytes) is the largest accepted body.
    const std::vector<Row> rows = {
        { "304", { 304, "" }, "The update server answered 304." },
        { "404", { 404, "" }, "The update server answered 404." },
        { "500", { 500, "oops" }, "The update server answered 500." },
        { "one byte over 1 MiB", { 200, exactly (1048577) }, "The update feed is unexpectedly large." },
        { "not json", { 200, "<html>hello</html>" }, "The update feed could not be read." },
        { "schema 2", { 200, "{ \"schema\": 2, \"products\": {} }" }, "The update feed could not be read." },
        { "nested bomb", { 200, std::string (1 << 20, '[') }, "The update feed could not be read." },
        { "exactly 1 MiB", { 200, exactly (1048576) }, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Old stamps of 1000 and 2000 let the test tell whether each one was rewritten.
        writeCache (1000, 2000, valid);
        const auto before = cache();
        server.respond (row.response);

        Service service;
        service.startCheck();
        ASSERT_TRUE (waitForDelivery (service));
        EXPECT_EQ (service.getLastError(), row.error);

        const auto after = cache();
        // Every attempt updates attemptedAt; only a success moves fetchedAt and replaces the feed.
        EXPECT_GT ((juce::int64) after["attemptedAt"], 2000);
        if (row.error.isNotEmpty())
        {
            EXPECT_EQ ((juce::int64) after["fetchedAt"], 1000);
            EXPECT_EQ (juce::JSON::toString (after["feed"]), juce::JSON::toString (before["feed"]));
            EXPECT_TRUE (service.offerFor ("kelvane", "1.3.1").isValid());   // the cached feed stays
        }
        else
        {
            EXPECT_GT ((juce::int64) after["fetchedAt"], 1000);
        }
    }
}

TEST_F (UpdateFolder, RefusedConnection)
{
    juce::StreamingSocket probe;
    // Binding to port 0 picks a free port; closing it leaves a port nothing listens on, so the
    // connection is refused.
    probe.createListener (0, "127.0.0.1");
    const int closedPort = probe.getBoundPort();
    probe.close();
    setenv ("QUORVEL_UPDATE_FEED", ("http://127.0.0.1:" + juce::String (closedPort) + "/updates.json").toRawUTF8(), 1);

    Service service;
    service.startCheck();
    ASSERT_TRUE (waitForDelivery (service));
    EXPECT_EQ (service.getLastError(), juce::String ("Could not reach ") + endpointHost + ". Check your internet connection.");
    // No fetch ever succeeded in this folder, so fetchedAt is still absent while attemptedAt is
    // recorded.
    EXPECT_FALSE (cache().hasProperty ("fetchedAt"));
    EXPECT_TRUE (cache().hasProperty ("attemptedAt"));
}

TEST_F (UpdateFolder, ClosingTheLastEditorCancelsAHangingRequest)
{
    server.respond ({ 200, "", true });
    writeCache (1000, 2000);
    const auto before = folder.getChildFile ("feed.json").loadFileAsString();

    auto service = Service::getShared();
    service->startCheck();
    const auto waitUntil = juce::Time::getMillisecondCounter() + 5000;
    // Waits up to 5 seconds for the request to reach the server, so the reset below happens while
    // it is still open.
    while (server.requests() == 0 && juce::Time::getMillisecondCounter() < waitUntil)
        juce::Thread::sleep (10);
    ASSERT_EQ (server.requests(), 1);

    const auto start = juce::Time::getMillisecondCounter();
    service.reset();   // the last holder goes: the service and its thread go with it
    const auto took = juce::Time::getMillisecondCounter() - start;

    // Destruction must not wait for the request to finish, and the cancelled check leaves the
    // cache file unchanged.
    EXPECT_LT (took, 10000u);
    EXPECT_EQ (folder.getChildFile ("feed.json").loadFileAsString(), before);
}

TEST_F (UpdateFolder, OneServicePerProcessWhileHeld)
{
    auto a = Service::getShared();
    auto b = Service::getShared();
    // While any holder remains, getShared returns the same instance.
    EXPECT_EQ (a, b);
    std::weak_ptr<Service> watcher = a;
    a.reset();
    EXPECT_FALSE (watcher.expired());
    b.reset();
    EXPECT_TRUE (watcher.expired());   // gone with its last holder, rebuilt on demand
    EXPECT_NE (Service::getShared(), nullptr);
}
