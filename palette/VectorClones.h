#pragma once

// A function marked SONOPIX_VECTOR_CLONES is compiled twice on x86-64, for AVX2 and for any
// x86-64, and the loader picks the copy the processor can run; the program stays built for
// generic x86-64. Elsewhere the one plain copy is built.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__)
#define SONOPIX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SONOPIX_VECTOR_CLONES
#endif
