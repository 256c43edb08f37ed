// ssfile/SSChecksum.cpp — the container's checksum, XXH3-64 of a whole
// image: with the widest vector unit the processor has where the xxHash
// library chooses one at run time (its x86 dispatch, three times as fast
// as the SSE2 form every x86-64 build may assume on an image of some
// megabytes), else its portable form. The value is the same either way.
// Kept apart from the files that compile XXH3 inline for names, so that
// this one links the library's entry point.
#include <stddef.h>
#include <stdint.h>

#if !defined(XXH_INLINE_ALL) && (defined(__x86_64__) || defined(__i386__)) && defined(__has_include)
#if __has_include(<xxh_x86dispatch.h>)
#include <xxh_x86dispatch.h>
#define ZO_SSFILE_CHECKSUM_DISPATCH
#endif
#endif
#ifndef ZO_SSFILE_CHECKSUM_DISPATCH
#include <xxhash.h>
#endif

#include "SSContainer.h"

namespace zossfile {

uint64_t gfnChecksum(const char* p, size_t n) {
#ifdef ZO_SSFILE_CHECKSUM_DISPATCH
  return XXH3_64bits_dispatch(p, n);
#else
  return XXH3_64bits(p, n);
#endif
}

}  // namespace zossfile
