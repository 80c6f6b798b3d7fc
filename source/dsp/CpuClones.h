#pragma once

// Marks a function to be built twice, for AVX2 and for the baseline, the one to run chosen
// when the library loads. Neither build uses fused multiply-adds, so both give the same bits.
#if defined (__GNUC__) && defined (__x86_64__) && ! defined (__clang__)
 #define KELVANE_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define KELVANE_AVX2_CLONES
#endif

// For meters, whose last bits decide nothing: built for AVX with fused multiply-adds (every
// processor with FMA has AVX) and for the baseline. The two builds may differ in the last bits
// of a reading.
#if defined (__GNUC__) && defined (__x86_64__) && ! defined (__clang__)
 #define KELVANE_AVX2_FMA_CLONES __attribute__ ((target_clones ("fma", "default")))
#else
 #define KELVANE_AVX2_FMA_CLONES
#endif
