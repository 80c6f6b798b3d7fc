#include "RealtimeProbe.h"

#include <cstddef>
#include <cstdarg>
#include <fcntl.h>
#include <pthread.h>
#include <sys/types.h>

namespace
{
    thread_local bool watching = false;
    thread_local RealtimeProbe::Counts counts;

    inline void countAllocation() { if (watching) ++counts.allocations; }
    inline void countLock()       { if (watching) ++counts.locks; }
    inline void countFileCall()   { if (watching) ++counts.fileCalls; }
}

namespace RealtimeProbe
{
    void startWatching()
    {
        counts = {};
        watching = true;
    }

    Counts stopWatching()
    {
        watching = false;
        return counts;
    }
}

// glibc's own entry points, reached without going back through the replacements below.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
    ssize_t __read (int, void*, size_t);
    ssize_t __write (int, const void*, size_t);
    int __open (const char*, int, ...);

    int realMutexLock (pthread_mutex_t*);
    int realMutexTrylock (pthread_mutex_t*);
    int realRwlockRdlock (pthread_rwlock_t*);
    int realRwlockWrlock (pthread_rwlock_t*);
}

__asm__ (".symver realMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver realMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
__asm__ (".symver realRwlockRdlock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__ (".symver realRwlockWrlock, __pthread_rwlock_wrlock@GLIBC_2.2.5");

extern "C"
{
    void* malloc (size_t n)                 { countAllocation(); return __libc_malloc (n); }
    void* calloc (size_t n, size_t size)    { countAllocation(); return __libc_calloc (n, size); }
    void* realloc (void* p, size_t n)       { countAllocation(); return __libc_realloc (p, n); }
    void* memalign (size_t a, size_t n)     { countAllocation(); return __libc_memalign (a, n); }
    void* aligned_alloc (size_t a, size_t n) { countAllocation(); return __libc_memalign (a, n); }
    void free (void* p)                     { __libc_free (p); }

    int posix_memalign (void** out, size_t a, size_t n)
    {
        countAllocation();
        *out = __libc_memalign (a, n);
        return *out != nullptr ? 0 : 12;
    }

    int pthread_mutex_lock (pthread_mutex_t* m)     { countLock(); return realMutexLock (m); }
    int pthread_mutex_trylock (pthread_mutex_t* m)  { countLock(); return realMutexTrylock (m); }
    int pthread_rwlock_rdlock (pthread_rwlock_t* l) { countLock(); return realRwlockRdlock (l); }
    int pthread_rwlock_wrlock (pthread_rwlock_t* l) { countLock(); return realRwlockWrlock (l); }

    ssize_t read (int fd, void* data, size_t n)        { countFileCall(); return __read (fd, data, n); }
    ssize_t write (int fd, const void* data, size_t n) { countFileCall(); return __write (fd, data, n); }

    int open (const char* path, int flags, ...)
    {
        countFileCall();
        mode_t mode = 0;
        if ((flags & O_CREAT) != 0)
        {
            va_list args;
            va_start (args, flags);
            mode = (mode_t) va_arg (args, int);
            va_end (args);
        }
        return __open (path, flags, mode);
    }
}
