#pragma once

// The program is built for generic x86-64; its busiest loops are compiled a second time for
// AVX2, marked SONOPIX_AVX2, and HasAvx2() says at run time whether the processor can run
// that copy. Elsewhere (another architecture, another compiler) only the plain copy exists.
// A choice made by a test at run time, not by the loader (ifunc), keeps the program working
// under every sanitizer.
#if defined(__x86_64__) && defined(__GNUC__)
#define SONOPIX_HAS_AVX2_PATH 1
#define SONOPIX_AVX2 __attribute__((target("avx2")))

inline bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif
