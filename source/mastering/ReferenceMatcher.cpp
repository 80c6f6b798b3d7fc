/*
 * Matches the song's band spectra to a reference and designs equaliser gains, with the work split
 * across threads. The audio thread fills one of two window buffers through hear and endWindow.
 * endWindow hands a finished window over by writing the ready fields and then setting windowReady
 * with release order. workOnce runs on the measuring thread, or on the caller when the matcher is
 * synchronous. It adds that window to the song's spectra and fits curves against the reference. It
 * then publishes gains through a sequence lock that takeGains reads, and stores the fuller Design
 * under designLock for lastDesign.
 */
#include "ReferenceMatcher.h"

#include "MatchCurve.h"

#include <chrono>

ReferenceMatcher::ReferenceMatcher() = default;

// The thread is joined before members are destroyed, so run never touches freed state.
ReferenceMatcher::~ReferenceMatcher()
{
    stopThread();
}

// A thread starts only if none is running and prepare has already sized the windows (windowLength
// > 0).
void ReferenceMatcher::startThread()
{
    if (! worker.joinable() && windowLength > 0)
    {
        stopping = false;
        worker = std::thread ([this] { run(); });
    }
}

// stopping is set before the join so that run leaves its loop; it stays true until the next
// startThread.
void ReferenceMatcher::stopThread()
{
    stopping = true;
    if (worker.joinable())
        worker.join();
}

bool ReferenceMatcher::prepare (double sampleRate, int length)
{
    // The buffers are reallocated below, so the measuring thread must be stopped first.
    stopThread();

    // The song heard so far is still the song, as KEL AI's result is: a render that listened
    // first, or a host preparing again, keeps its match. A new rate or window measures afresh.
    const bool kept = sampleRate == rate && std::max (1, length) == windowLength && ! song.isEmpty();
    rate = sampleRate;
    windowLength = std::max (1, length);
    // Both buffers are zeroed and any window still waiting is dropped.
    for (int b = 0; b < 2; ++b)
    {
        midBuffer[b].assign ((std::size_t) windowLength, 0.0f);
        sideBuffer[b].assign ((std::size_t) windowLength, 0.0f);
    }
    filling = filled = 0;
    fillingMono = false;
    windowReady = false;
    if (! kept)
    {
        // An hour of windows; past that only windows that keep among the loudest are kept.
        song.prepare (sampleRate, (int) (3600.0 * sampleRate / windowLength) + 1);
        // Flat until the song is heard again (the measuring thread is stopped: this is the
        // only writer).
        std::lock_guard<std::mutex> designGuard (designLock);
        // Flat gains go out only if a design had been published.
        if (design)
            publish ({}, {});
        design.reset();
    }
    if (referenceSet && ! synchronous)
        startThread();
    return kept;
}

void ReferenceMatcher::setReference (std::optional<ReferenceFingerprint> newReference)
{
    // The reference is swapped under its lock before the flags are set, so a workOnce that sees
    // referenceChanged reads the new reference.
    const bool set = newReference.has_value();
    {
        std::lock_guard<std::mutex> guard (referenceLock);
        reference = std::move (newReference);
    }
    referenceChanged = true;
    referenceSet = set;
    if (synchronous)
    {
        // In synchronous mode the redesign happens here, on the caller's thread.
        workOnce();
        return;
    }
    if (set)
    {
        startThread();
        return;
    }
    // Flat gains out before the thread stops.
    waitUntilIdle();
    stopThread();
}

// n is clamped so that samples past the window's length are dropped until endWindow. For example,
// with a window of 100, 90 already filled and 32 offered, only 10 are taken. A null right channel
// gives zero side.
void ReferenceMatcher::hear (const float* left, const float* right, int numSamples) noexcept
{
    const int n = std::min (numSamples, windowLength - filled);
    float* mid = midBuffer[filling].data() + filled;
    float* side = sideBuffer[filling].data() + filled;
    for (int i = 0; i < n; ++i)
    {
        const float l = left[i], r = right != nullptr ? right[i] : l;
        mid[i] = 0.5f * (l + r);
        side[i] = 0.5f * (l - r);
    }
    // The mono flag follows only the most recent call.
    fillingMono = right == nullptr;
    filled += n;
}

void ReferenceMatcher::endWindow (float levelDb) noexcept
{
    // If the previous window is still unmeasured, this one is dropped: filled resets and the same
    // buffer is refilled.
    if (filled > 0 && ! windowReady.load (std::memory_order_acquire))
    {
        // Every ready field is written before the release store, so the acquire load in workOnce
        // sees them complete.
        readyBuffer = filling;
        readySamples = filled;
        readyLevelDb = levelDb;
        readyMono = fillingMono;
        windowReady.store (true, std::memory_order_release);
        filling = 1 - filling;
        if (synchronous.load (std::memory_order_relaxed))
            workOnce();
    }
    filled = 0;
}

// The partial window is discarded here, and the song is cleared later by workOnce.
void ReferenceMatcher::startAgain() noexcept
{
    filled = 0;
    clearRequested.store (true, std::memory_order_release);
    if (synchronous.load (std::memory_order_relaxed))
        workOnce();
}

bool ReferenceMatcher::takeGains (MatchEqDesign::Gains& mid, MatchEqDesign::Gains& side) noexcept
{
    // An odd sequence means a write is in progress; a value equal to taken means nothing new has
    // been published.
    const unsigned before = sequence.load (std::memory_order_acquire);
    if (before == taken || (before & 1u) != 0)
        return false;
    for (int s = 0; s < MatchEqDesign::sections; ++s)
    {
        mid[(size_t) s] = midOut[(size_t) s].load (std::memory_order_relaxed);
        side[(size_t) s] = sideOut[(size_t) s].load (std::memory_order_relaxed);
    }
    // Rereading sequence after the fence shows whether a writer started during the copy. For
    // example, if it was 6 before and is 7 or 8 now, the copy is refused.
    std::atomic_thread_fence (std::memory_order_acquire);
    if (sequence.load (std::memory_order_relaxed) != before)
        return false;   // written meanwhile: the next block takes it
    taken = before;
    return true;
}

void ReferenceMatcher::publish (const MatchEqDesign::Gains& mid, const MatchEqDesign::Gains& side) noexcept
{
    // The sequence goes from even to odd before the writes and back to even after them: 4 becomes
    // 5 while writing and 6 when done.
    sequence.fetch_add (1, std::memory_order_acq_rel);
    std::atomic_thread_fence (std::memory_order_release);
    for (int s = 0; s < MatchEqDesign::sections; ++s)
    {
        midOut[(size_t) s].store (mid[(size_t) s], std::memory_order_relaxed);
        sideOut[(size_t) s].store (side[(size_t) s], std::memory_order_relaxed);
    }
    sequence.fetch_add (1, std::memory_order_release);
}

bool ReferenceMatcher::workOnce()
{
    // workLock serialises the measuring thread with a synchronous caller.
    std::lock_guard<std::mutex> guard (workLock);
    bool redesign = referenceChanged.exchange (false);
    // The clear runs before the ready window is added, so a window handed over after startAgain
    // counts towards the fresh song.
    if (clearRequested.exchange (false, std::memory_order_acquire))
    {
        song.clear();
        redesign = true;
    }
    if (windowReady.load (std::memory_order_acquire))
    {
        song.addSection (midBuffer[readyBuffer].data(), readyMono ? nullptr : sideBuffer[readyBuffer].data(), readySamples, readyLevelDb);
        windowReady.store (false, std::memory_order_release);
        redesign = true;
    }
    if (! redesign)
        return false;

    std::optional<ReferenceFingerprint> wanted;
    {
        std::lock_guard<std::mutex> referenceGuard (referenceLock);
        wanted = reference;
    }
    MatchEqDesign::Gains mid {}, side {};
    std::optional<Design> designed;
    // With no reference, or no section loud enough, the gains stay all zero and the design is
    // empty.
    if (wanted && ! song.isEmpty())
    {
        const auto heard = song.loudest();
        const auto curves = MatchCurve::fit (wanted->midDb, wanted->sideDb, heard.mid, heard.side);
        mid = MatchEqDesign::fit (curves.mid, rate);
        side = MatchEqDesign::fit (curves.side, rate);
        designed = Design { heard.mid, heard.side, curves, MatchSummary::of (wanted->midDb, heard.mid, curves.mid) };
    }
    publish (mid, side);
    {
        std::lock_guard<std::mutex> designGuard (designLock);
        design = designed;
    }
    // Returning true lets run loop again straight away instead of sleeping.
    return true;
}

std::optional<ReferenceMatcher::Design> ReferenceMatcher::lastDesign() const
{
    std::lock_guard<std::mutex> designGuard (designLock);
    return design;
}

void ReferenceMatcher::run()
{
    // busy stays true while work is found, so waitUntilIdle keeps waiting until a pass finds
    // nothing to do.
    while (! stopping.load())
    {
        busy = true;
        if (workOnce())
            continue;
        busy = false;
        // Polls every 20 ms when there is nothing to do.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

void ReferenceMatcher::setSynchronous (bool isSynchronous)
{
    synchronous = isSynchronous;
    if (isSynchronous)
        stopThread();
    else if (referenceSet)
        startThread();
}

void ReferenceMatcher::waitUntilIdle() const
{
    // Returns at once when no thread is running.
    if (! worker.joinable())
        return;
    while (windowReady.load() || referenceChanged.load() || clearRequested.load() || busy.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
}
