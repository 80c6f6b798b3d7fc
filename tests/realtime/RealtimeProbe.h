#pragma once

// Counts heap allocations, lock acquisitions and file I/O made by the current thread while
// watching is on. The counting replacements of malloc, pthread_mutex_lock, read, write and
// open live in RealtimeProbe.cpp and are linked only into the real-time test binary.
namespace RealtimeProbe
{
    struct Counts
    {
        long allocations = 0;
        long locks = 0;
        long fileCalls = 0;
    };

    void startWatching();
    Counts stopWatching();
}
