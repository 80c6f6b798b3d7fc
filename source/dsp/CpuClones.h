#pragma once

// Marks a function to be built twice, for AVX2 and for the baseline, the one to run chosen
// when the library loads. Neither build uses fused multiply-adds, so both give the same bits.
#if defined (__GNUC__) && defined (__x86_64__) && ! defined (__clang__)
 #define KELVANE_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define KELVANE_AVX2_CLONES
#endif
