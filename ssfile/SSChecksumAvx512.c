/* ssfile/SSChecksumAvx512.c — XXH3-64 built for AVX-512: this file alone is
   compiled with -mavx512f, and SSChecksum.cpp calls it only on a processor
   that has the unit. It is C, and xxHash's inline form makes every one of
   its functions static, so that no code built for AVX-512 can stand in for
   code the rest of the library shares (an inline function the linker keeps
   one copy of). */
#include <stddef.h>
#include <stdint.h>

#include "Compiler.h"

#ifndef ZO_HAVE_AVX512F
#error "ssfile/SSChecksumAvx512.c is compiled with -mavx512f"
#endif
#ifndef XXH_INLINE_ALL
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>

uint64_t gfnSSChecksumAvx512(const char* p, size_t n);

uint64_t gfnSSChecksumAvx512(const char* p, size_t n) { return XXH3_64bits(p, n); }
