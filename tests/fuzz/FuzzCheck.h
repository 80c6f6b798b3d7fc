#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise ends the run with the input saved: libFuzzer treats the abort as a crash.
#define FUZZ_CHECK(condition)                                                           \
    do                                                                                  \
    {                                                                                   \
        if (! (condition))                                                              \
        {                                                                               \
            std::fprintf (stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                               \
        }                                                                               \
    } while (false)
