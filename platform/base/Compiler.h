/* platform/base/Compiler.h — the one home of what the compilers spell
   differently: counting a word's trailing zero bits, the high half of a
   64-bit product, fetching memory ahead,
   attributes (no inlining, printf-format checking, the order of a static
   object's construction, a function run when a shared object is unloaded),
   the SSE2 intrinsics, and the processor's wider vector units. GCC and
   clang take their builtins and attributes; Visual Studio's compiler its
   intrinsics (_BitScanForward, _BitScanForward64, __umulh, _mm_prefetch) and
   __declspec; any other compiler a portable form, or nothing where an
   attribute is only a hint. No other file of the tree uses a builtin, an
   attribute or an intrinsics header directly (tests/layout checks it).
   C and C++ alike; header-only. */
#ifndef ZOUNDATA_PLATFORM_BASE_COMPILER_H_
#define ZOUNDATA_PLATFORM_BASE_COMPILER_H_

#include <stdint.h>

#if defined(_MSC_VER) && !defined(__clang__)
#define ZO_COMPILER_MSVC 1
#include <intrin.h>
#elif defined(__GNUC__) || defined(__clang__)
#define ZO_COMPILER_GNU 1
#endif

/* SSE2, and its intrinsics (<emmintrin.h>): on every x86-64 processor, and
   on 32-bit x86 when the compiler was told it may use it. */
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZO_HAVE_SSE2 1
#include <emmintrin.h>
#endif

/* The file is compiled for AVX2, or for AVX-512F (a unit of its own that
   only the processor test below lets run). */
#if defined(__AVX2__)
#define ZO_HAVE_AVX2 1
#endif
#if defined(__AVX512F__)
#define ZO_HAVE_AVX512F 1
#endif

/* The number of trailing zero bits of n, which is not 0. */
static inline unsigned zoTrailingZeros32(uint32_t n) {
#if defined(ZO_COMPILER_GNU)
  return (unsigned)__builtin_ctz(n);
#elif defined(ZO_COMPILER_MSVC)
  unsigned long nIndex;
  _BitScanForward(&nIndex, n);
  return (unsigned)nIndex;
#else
  unsigned nCount = 0;
  while ((n & 1u) == 0) {
    n >>= 1;
    nCount++;
  }
  return nCount;
#endif
}

static inline unsigned zoTrailingZeros64(uint64_t n) {
#if defined(ZO_COMPILER_GNU)
  return (unsigned)__builtin_ctzll(n);
#elif defined(ZO_COMPILER_MSVC) && (defined(_M_X64) || defined(_M_AMD64) || defined(_M_ARM64))
  unsigned long nIndex;
  _BitScanForward64(&nIndex, n);
  return (unsigned)nIndex;
#else
  const uint32_t nLow = (uint32_t)n;
  return nLow != 0 ? zoTrailingZeros32(nLow) : 32u + zoTrailingZeros32((uint32_t)(n >> 32));
#endif
}

/* The high 64 bits of the 128-bit product of a and b (a value scaled to
   [0, b) by a 64-bit hash a, without a division). */
static inline uint64_t zoMulHigh64(uint64_t a, uint64_t b) {
#if defined(ZO_COMPILER_GNU) && defined(__SIZEOF_INT128__)
  /* An extension of the compilers' (a pedantic build of a host says so). */
  __extension__ typedef unsigned __int128 ZOUINT128;
  return (uint64_t)(((ZOUINT128)a * b) >> 64);
#elif defined(ZO_COMPILER_MSVC) && (defined(_M_X64) || defined(_M_AMD64) || defined(_M_ARM64))
  return __umulh(a, b);
#else
  const uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32, bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const uint64_t nMid1 = aHigh * bLow, nMid2 = aLow * bHigh;
  const uint64_t nCarry = ((aLow * bLow >> 32) + (nMid1 & 0xFFFFFFFFu) + (nMid2 & 0xFFFFFFFFu)) >> 32;
  return aHigh * bHigh + (nMid1 >> 32) + (nMid2 >> 32) + nCarry;
#endif
}

/* Asks for the cache line at p ahead of its use (a hint: it may do nothing). */
#if defined(ZO_COMPILER_GNU)
#define ZO_PREFETCH(p) __builtin_prefetch(p)
#elif defined(ZO_COMPILER_MSVC) && defined(ZO_HAVE_SSE2)
#define ZO_PREFETCH(p) _mm_prefetch((const char*)(p), _MM_HINT_T0)
#else
#define ZO_PREFETCH(p) ((void)(p))
#endif

/* A function the compiler must not inline. */
#if defined(ZO_COMPILER_GNU)
#define ZO_NOINLINE __attribute__((noinline))
#elif defined(ZO_COMPILER_MSVC)
#define ZO_NOINLINE __declspec(noinline)
#else
#define ZO_NOINLINE
#endif

/* A printf-like function whose format is argument nFormat and whose
   arguments start at nFirst (1-based, a member's object counting as the
   first): the compiler checks the calls where it can. */
#if defined(ZO_COMPILER_GNU)
#define ZO_PRINTF_FORMAT(nFormat, nFirst) __attribute__((format(printf, nFormat, nFirst)))
#else
#define ZO_PRINTF_FORMAT(nFormat, nFirst)
#endif

/* A static object constructed before the other static objects of the
   program that have no such priority (101 is the first a program may
   take). Visual Studio's compiler has no priority per object: there the
   object is constructed in its file's order. */
#if defined(ZO_COMPILER_GNU)
#define ZO_INIT_PRIORITY(nPriority) __attribute__((init_priority(nPriority)))
#else
#define ZO_INIT_PRIORITY(nPriority)
#endif

/* A function run when the shared object that holds it is unloaded (or the
   program ends): only where the compiler can say so; the code that needs
   it (a POSIX test helper) is built with GCC or clang alone. */
#if defined(ZO_COMPILER_GNU)
#define ZO_AT_UNLOAD __attribute__((destructor))
#else
#define ZO_AT_UNLOAD
#endif

/* Whether this processor runs AVX2 or AVX-512F code, the system saving
   their registers: GCC's and clang's processor test. Elsewhere 0, as the
   files built for those units are built with GCC and clang alone. */
#if defined(ZO_COMPILER_GNU) && (defined(__x86_64__) || defined(__i386__))
static inline int zoCpuHasAvx2(void) {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? 1 : 0;
}
static inline int zoCpuHasAvx512F(void) {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") ? 1 : 0;
}
#else
static inline int zoCpuHasAvx2(void) { return 0; }
static inline int zoCpuHasAvx512F(void) { return 0; }
#endif

#endif /* ZOUNDATA_PLATFORM_BASE_COMPILER_H_ */
