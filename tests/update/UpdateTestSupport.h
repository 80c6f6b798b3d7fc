/*
 * Gives each update test a fresh temporary folder and local feed server, pointing the checker at
 * both through environment variables in SetUp and clearing them in TearDown. Its helpers build a
 * one-product feed, write a feed cache with chosen time stamps and read it back, and wait for a
 * service's check to finish.
 */
#pragma once

#include "update/JsonFiles.h"
#include "update/UpdateService.h"
#include "../support/LocalHttpServer.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

// Each test gets a fresh update folder and a local feed server, through the two
// environment variables the checker honours.
class UpdateFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = makeTempFolder ("kelvane-updates");
        ASSERT_TRUE (folder.isDirectory());
        setenv ("QUORVEL_UPDATE_DIR", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("QUORVEL_UPDATE_FEED", server.url().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        unsetenv ("QUORVEL_UPDATE_DIR");
        unsetenv ("QUORVEL_UPDATE_FEED");
        folder.deleteRecursively();
    }

    static std::string feedOffering (const juce::String& version, bool critical = false)
    {
        return ("{ \"schema\": 1, \"products\": { \"kelvane\": { \"name\": \"Kelvane\", \"critical\": "
                + juce::String (critical ? "true" : "false")
                + ", \"notes\": [\"Faster tube stage\"], \"linux\": { \"version\": \"" + version
                + "\", \"url\": \"/downloads/kelvane.deb\", \"sha256\": \"ABC\", \"size\": 1234 } } } }").toStdString();
    }

    // Runs the message loop until the service has delivered its result.
    static bool waitForDelivery (qvupdate::Service& service, int timeoutMs = 15000)
    {
        // The message loop runs in 10 ms slices so the service's delivery can arrive on this
        // thread.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (service.isChecking() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // False means the check was still running at the timeout.
        return ! service.isChecking();
    }

    void writeCache (juce::int64 fetchedAt, juce::int64 attemptedAt, const std::string& feed = {})
    {
        auto* cache = new juce::DynamicObject();
        cache->setProperty ("attemptedAt", attemptedAt);
        cache->setProperty ("fetchedAt", fetchedAt);
        // An empty feed string leaves the cache without a feed entry, holding only its two time
        // stamps.
        if (! feed.empty())
            cache->setProperty ("feed", juce::JSON::parse (juce::String (feed)));
        qvupdate::writeJsonFile (qvupdate::feedCacheFile(), juce::var (cache));
    }

    // Reads feed.json straight from the fixture's folder, independent of the path the service
    // computes.
    juce::var cache() const { return qvupdate::readJsonFile (folder.getChildFile ("feed.json")); }

    juce::File folder;
    LocalHttpServer server;
};
