#pragma once

// Which builds of the engine's inner loops this processor can run. On x86-64 they exist for
// AVX2 with FMA besides the baseline; each file picks one when the library loads (not through
// an ifunc, which sanitizer runtimes cannot handle that early).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LOFTMERE_HAS_AVX2_BUILDS 1
#define LOFTMERE_AVX2 __attribute__ ((target ("avx2,fma")))

inline bool cpu_has_avx2_fma() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
#else
#define LOFTMERE_HAS_AVX2_BUILDS 0
#endif
