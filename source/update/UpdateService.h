#pragma once

#include "Offer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace qvupdate
{
    // The process-wide owner of update knowledge: the newest valid feed, fetched on a
    // low-priority thread at most every 20 hours per user (a failed attempt is retried after
    // an hour), cached in feed.json for every instance, and announced to listeners on the
    // message thread.
    class Service : private juce::AsyncUpdater
    {
    public:
        struct Listener
        {
            virtual ~Listener() = default;
            virtual void updateInfoChanged() = 0;
        };

        // The one service of the process while anyone holds it; rebuilt when needed again.
        static std::shared_ptr<Service> getShared();

        Service();
        ~Service() override;

        void loadCachedFeed();
        void checkIfDue();
        void startCheck();

        // The offer to show for this product when running currentVersion, or an empty one.
        Offer offerFor (const juce::String& productId, const juce::String& currentVersion);

        void addListener (Listener* listener)    { listeners.add (listener); }
        void removeListener (Listener* listener) { listeners.remove (listener); }

        bool isChecking() const noexcept { return checking.load(); }
        juce::String getLastError() const;

        static constexpr juce::int64 checkInterval = 72000000;   // 20 hours
        static constexpr juce::int64 retryInterval = 3600000;    // 1 hour
        static constexpr int maximumFeedBytes = 1048576;

    private:
        class Fetcher;

        void handleAsyncUpdate() override;
        void deliver (const juce::var& feed, const juce::String& error, juce::int64 time);

        juce::CriticalSection lock;
        juce::var latestFeed;
        juce::int64 latestFetchedAt = 0;
        juce::String lastError;
        juce::var pendingFeed;
        juce::String pendingError;
        juce::int64 pendingTime = 0;
        bool hasPending = false;
        std::atomic<bool> checking { false };
        std::unique_ptr<Fetcher> fetcher;
        juce::ListenerList<Listener> listeners;
    };
}
