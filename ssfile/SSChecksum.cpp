// ssfile/SSChecksum.cpp — the container's checksum, XXH3-64 of a whole
// image. xxHash is compiled in (its inline form, as everywhere in the
// libraries), so no library of it is linked: a host links ours alone,
// shared or static. On x86-64 the image is hashed with the widest vector
// unit the processor and the system offer, chosen once: AVX-512 or AVX2
// (SSChecksumAvx512.c, SSChecksumAvx2.c, each built for its unit), else
// SSE2, which every x86-64 has; over an image of some megabytes AVX2 is
// three times as fast as SSE2, AVX-512 four. The value is the same either
// way.
#include <stddef.h>
#include <stdint.h>

#include <xxhash.h>

#include "Compiler.h"
#include "SSContainer.h"

#ifdef ZO_SSFILE_WIDE_CHECKSUM
extern "C" {
uint64_t gfnSSChecksumAvx2(const char* p, size_t n);
uint64_t gfnSSChecksumAvx512(const char* p, size_t n);
}
#endif

namespace zossfile {

namespace {

uint64_t sfnChecksumHere(const char* p, size_t n) { return XXH3_64bits(p, n); }

#ifdef ZO_SSFILE_WIDE_CHECKSUM
typedef uint64_t (*PFNCHECKSUM)(const char* p, size_t n);

// The widest form this processor runs: the compiler's processor test also
// asks the system whether it saves the unit's registers.
PFNCHECKSUM sfnWidest() {
  if (zoCpuHasAvx512F()) return gfnSSChecksumAvx512;
  if (zoCpuHasAvx2()) return gfnSSChecksumAvx2;
  return sfnChecksumHere;
}
#endif

}  // namespace

uint64_t gfnChecksum(const char* p, size_t n) {
#ifdef ZO_SSFILE_WIDE_CHECKSUM
  static const PFNCHECKSUM s_pfnChecksum = sfnWidest();
  return s_pfnChecksum(p, n);
#else
  return sfnChecksumHere(p, n);
#endif
}

}  // namespace zossfile
