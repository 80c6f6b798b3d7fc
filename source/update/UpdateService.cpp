/*
 * Keeps one process-wide view of the newest update feed and refreshes it on a background thread.
 * The Fetcher downloads and validates the feed. Under the inter-process lock it records
 * attemptedAt in feed.json, plus fetchedAt and the feed on success. It then calls deliver. deliver
 * stores the result as pending and triggers an async update, so handleAsyncUpdate adopts it on the
 * message thread and notifies listeners. loadCachedFeed picks up feeds written by other instances,
 * and checkIfDue uses the file's timestamps to throttle checks across instances.
 */
#include "UpdateService.h"
#include "JsonFiles.h"
#include "UpdateEndpoint.h"
#include "UserState.h"
#include "Versions.h"

namespace qvupdate
{
    //==========================================================================
    class Service::Fetcher : public juce::Thread
    {
    public:
        explicit Fetcher (Service& serviceToReport) : juce::Thread ("Quorvel update check"), owner (serviceToReport) {}

        // Cancelling the open stream under streamLock unblocks a connect or read in progress, so
        // stopThread need not wait out a network timeout.
        ~Fetcher() override
        {
            signalThreadShouldExit();
            {
                const juce::ScopedLock sl (streamLock);
                if (currentStream != nullptr)
                    currentStream->cancel();
            }
            stopThread (10000);
        }

        void run() override
        {
            // The stream lives on this thread's stack. The destructor can reach it only between
            // the two locked assignments to currentStream, so the pointer is cleared before the
            // stream is destroyed.
            juce::WebInputStream stream (juce::URL (feedUrl()), false);
            stream.withConnectionTimeout (8000)
                  .withNumRedirectsToFollow (3)
                  .withExtraHeaders ("Accept: application/json\r\nCache-Control: no-cache\r\n");
            {
                const juce::ScopedLock sl (streamLock);
                currentStream = &stream;
            }

            juce::MemoryBlock body;
            const auto error = threadShouldExit() ? juce::String() : fetchInto (stream, body);

            {
                const juce::ScopedLock sl (streamLock);
                currentStream = nullptr;
            }

            // Once exit is requested nothing is written or delivered, since this only happens
            // while the owning Service's destructor is resetting the fetcher.
            if (threadShouldExit())
                return;

            const auto now = juce::Time::currentTimeMillis();
            juce::var feed;
            auto result = error;
            if (result.isEmpty())
            {
                feed = parseJsonBytes (body.getData(), body.getSize());
                if (! isValidFeed (feed))
                {
                    feed = juce::var();
                    result = "The update feed could not be read.";
                }
            }

            {
                // The cache is read back and updated, not replaced. A failed attempt therefore
                // keeps the last good feed and fetchedAt, and only attemptedAt moves forward for
                // the retry throttle.
                const juce::InterProcessLock::ScopedLockType hold (stateLock());
                auto cache = readJsonFile (feedCacheFile());
                if (! isJsonObject (cache))
                    cache = new juce::DynamicObject();
                auto* object = cache.getDynamicObject();
                object->setProperty ("attemptedAt", now);
                if (result.isEmpty())
                {
                    object->setProperty ("fetchedAt", now);
                    object->setProperty ("feed", feed);
                }
                writeJsonFile (feedCacheFile(), cache);
            }

            owner.deliver (feed, result, now);
        }

    private:
        // Connects and reads the body; returns the error text, empty on success.
        juce::String fetchInto (juce::WebInputStream& stream, juce::MemoryBlock& body)
        {
            // JUCE's curl backend can report a refused connection as connected with status 0.
            const bool connected = stream.connect (nullptr) && stream.getStatusCode() != 0;
            // A failure caused by cancellation returns an empty error; run then stops at its
            // threadShouldExit check before using it.
            if (! connected)
                return threadShouldExit() ? juce::String()
                                          : juce::String ("Could not reach ") + endpointHost + ". Check your internet connection.";

            const auto status = stream.getStatusCode();
            if (status != 200)
                return "The update server answered " + juce::String (status) + ".";

            char chunk[8192];
            while (! threadShouldExit() && ! stream.isExhausted())
            {
                const auto got = stream.read (chunk, (int) sizeof (chunk));
                if (got <= 0)
                    break;
                body.append (chunk, (size_t) got);
                // The limit is checked after each append, so at most one 8 KiB chunk beyond 1 MiB
                // is held before giving up.
                if (body.getSize() > (size_t) maximumFeedBytes)
                    return "The update feed is unexpectedly large.";
            }
            // A loop left because exit was requested also returns success with a partial body. run
            // discards it at its exit check.
            return {};
        }

        Service& owner;
        juce::CriticalSection streamLock;
        juce::WebInputStream* currentStream = nullptr;
    };

    //==========================================================================
    std::shared_ptr<Service> Service::getShared()
    {
        // The holder is weak, so the service dies with its last shared_ptr. The next call then
        // builds a fresh one, which reloads the cached feed.
        static juce::SpinLock holderLock;
        static std::weak_ptr<Service> holder;

        const juce::SpinLock::ScopedLockType sl (holderLock);
        if (auto existing = holder.lock())
            return existing;

        auto created = std::make_shared<Service>();
        holder = created;
        return created;
    }

    Service::Service()
    {
        loadCachedFeed();
    }

    Service::~Service()
    {
        // The fetcher is stopped first so deliver can no longer be called. cancelPendingUpdate
        // then drops any delivery already queued.
        fetcher.reset();
        cancelPendingUpdate();
    }

    juce::String Service::getLastError() const
    {
        const juce::ScopedLock sl (lock);
        return lastError;
    }

    void Service::loadCachedFeed()
    {
        juce::var cache;
        {
            const juce::InterProcessLock::ScopedLockType hold (stateLock());
            cache = readJsonFile (feedCacheFile());
        }

        const auto feed = cache["feed"];
        // A missing fetchedAt casts to 0, and a cache without a valid feed changes nothing.
        const auto fetchedAt = (juce::int64) cache["fetchedAt"];
        if (! isValidFeed (feed))
            return;

        const juce::ScopedLock sl (lock);
        // Only a strictly newer fetch replaces the feed, so reloading the same file leaves the
        // current feed in place.
        if (latestFetchedAt < fetchedAt)
        {
            latestFeed = feed;
            latestFetchedAt = fetchedAt;
        }
    }

    void Service::checkIfDue()
    {
        loadCachedFeed();
        if (checking.load() || ! updatesEnabled())
            return;

        juce::var cache;
        {
            const juce::InterProcessLock::ScopedLockType hold (stateLock());
            cache = readJsonFile (feedCacheFile());
        }

        const auto now = juce::Time::currentTimeMillis();
        // Both intervals must have passed. With fetchedAt 21 hours ago but attemptedAt 30 minutes
        // ago, the one-hour retry interval still blocks. Missing timestamps read as 0, so the
        // first run checks at once.
        if (now - (juce::int64) cache["fetchedAt"] >= checkInterval && now - (juce::int64) cache["attemptedAt"] >= retryInterval)
            startCheck();
    }

    void Service::startCheck()
    {
        // A fetcher whose thread has finished is replaced. One still running makes this call do
        // nothing.
        if (fetcher != nullptr && fetcher->isThreadRunning())
            return;

        fetcher.reset();
        // checking is raised before the thread starts, so handleAsyncUpdate cannot clear it before
        // it is set.
        checking = true;
        fetcher = std::make_unique<Fetcher> (*this);

        if (! fetcher->startThread (juce::Thread::Priority::low))
        {
            checking = false;
            const juce::ScopedLock sl (lock);
            // No listener is told of this failure; it shows only through getLastError.
            lastError = "Could not start the update check.";
        }
    }

    void Service::deliver (const juce::var& feed, const juce::String& error, juce::int64 time)
    {
        {
            const juce::ScopedLock sl (lock);
            pendingFeed = feed;
            pendingError = error;
            pendingTime = time;
            // A second delivery before the message thread runs overwrites the first, so only the
            // latest is applied.
            hasPending = true;
        }
        triggerAsyncUpdate();
    }

    void Service::handleAsyncUpdate()
    {
        {
            const juce::ScopedLock sl (lock);
            if (! hasPending)
                return;
            hasPending = false;
            lastError = pendingError;
            // Every delivery replaces lastError, and a success clears it. The feed is adopted only
            // when it is valid.
            if (pendingError.isEmpty() && isValidFeed (pendingFeed))
            {
                latestFeed = pendingFeed;
                latestFetchedAt = pendingTime;
            }
            pendingFeed = juce::var();
        }

        // checking is cleared before listeners run, so they see isChecking() as false.
        checking = false;
        listeners.call ([] (Listener& l) { l.updateInfoChanged(); });
    }

    Offer Service::offerFor (const juce::String& productId, const juce::String& currentVersion)
    {
        Offer offer;
        {
            const juce::ScopedLock sl (lock);
            offer = findOffer (latestFeed, productId, platformKey());
        }

        // Only a strictly newer version is offered. "1.4" against "1.4.0" compares equal and is
        // hidden.
        if (! offer.isValid() || compareVersions (offer.version, currentVersion) <= 0)
            return {};
        // A critical release is offered even when the user skipped that version or a later one.
        if (! offer.critical && isSkipped (productId, offer.version))
            return {};
        return offer;
    }
}
