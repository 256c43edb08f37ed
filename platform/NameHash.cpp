// platform/NameHash.cpp — the keyed name hash: XXH3-64 with a per-process
// random seed.
#include "NameHash.h"

#include <fcntl.h>
#include <string.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

// The hash is compiled into this file: a name look-up then costs no call
// into the xxHash library.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "Mbcs.h"

namespace {

// A seed from getrandom; should the kernel refuse it, from the clock, the
// process id and an address, which still differ between runs.
uint64_t fnDrawSeed() {
  uint64_t nSeed = 0;
  if (getrandom(&nSeed, sizeof nSeed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof nSeed)) return nSeed;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t arrMix[4] = {static_cast<uint64_t>(ts.tv_sec), static_cast<uint64_t>(ts.tv_nsec),
                        static_cast<uint64_t>(getpid()), reinterpret_cast<uintptr_t>(&nSeed)};
  return XXH3_64bits(arrMix, sizeof arrMix);
}

const uint64_t g_nSeed = fnDrawSeed();

// Room of the stack buffer a folded name is hashed from; longer names are
// folded and hashed in pieces of this size.
const size_t kFoldChunk = 256;

}  // namespace

uint64_t zoNameHash(const char* p, size_t n) { return XXH3_64bits_withSeed(p, n, g_nSeed); }

uint64_t zoNameHashNoCase(const char* p, size_t n) {
  char achFolded[kFoldChunk];
  if (n <= kFoldChunk) {
    zoMbcsFold(p, n, achFolded);
    return XXH3_64bits_withSeed(achFolded, n, g_nSeed);
  }
  // A piece never ends between the two bytes of a character, so each piece
  // folds as it does within the whole text; the streamed hash of the pieces
  // is the hash of the whole folded text.
  XXH3_state_t state;
  XXH3_INITSTATE(&state);
  XXH3_64bits_reset_withSeed(&state, g_nSeed);
  for (size_t i = 0; i < n;) {
    size_t nTake = n - i < kFoldChunk ? n - i : kFoldChunk;
    if (nTake == kFoldChunk) {
      size_t nChars = 0;  // bytes of the whole characters that start in the piece
      while (nChars < nTake)
        nChars += (i + nChars + 1 < n && _ismbblead(static_cast<unsigned char>(p[i + nChars]))) ? 2 : 1;
      if (nChars > nTake) nTake--;  // the last character's trail byte lies beyond the piece
    }
    zoMbcsFold(p + i, nTake, achFolded);
    XXH3_64bits_update(&state, achFolded, nTake);
    i += nTake;
  }
  return XXH3_64bits_digest(&state);
}
