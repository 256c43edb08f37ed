// platform/names/NameHash.cpp — the process's key for the hash of names, and
// the called forms of the hash.
#include "NameHash.h"

#include <string.h>

#include <chrono>

#include "Mbcs.h"
#include "SysCalls.h"

namespace {

// Fills the key from the system's random source. Should the system have
// none to give (its pool not yet ready at boot, say), the key
// is mixed from the clocks, the process and an address instead: weaker,
// but still unknown to a file written before the process started.
void sfnDrawKey(unsigned char* pKey, size_t nSize) {
  size_t nGot = zoSysRandom(pKey, nSize);
  if (nGot == nSize) return;
  const uint64_t nSystem = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const uint64_t nSteady = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  uint64_t arrSeed[4] = {nSystem, nSteady, static_cast<uint64_t>(zoSysProcessId()), reinterpret_cast<uintptr_t>(&nGot)};
  for (size_t i = nGot; i < nSize; i += 8) {
    uint64_t nWord = XXH3_64bits_withSeed(arrSeed, sizeof arrSeed, i);
    memcpy(pKey + i, &nWord, nSize - i < 8 ? nSize - i : 8);
  }
}

struct CNameHashKey {
  CNameHashKey() { sfnDrawKey(m_arrKey, sizeof m_arrKey); }
  alignas(64) unsigned char m_arrKey[ZO_NAME_HASH_KEY_SIZE];
};

// Room of the stack buffer a folded name is hashed from; longer names are
// folded and hashed in pieces of this size.
const size_t kFoldChunk = 256;

}  // namespace

const unsigned char* zoNameHashKey() {
  // Built once, at the first call, by whichever thread makes it.
  static const CNameHashKey s_key;
  return s_key.m_arrKey;
}

uint64_t zoNameHash(const char* p, size_t n) { return zoHashBytes(zoNameHashKey(), p, n); }

uint64_t zoNameHashNoCase(const char* p, size_t n) {
  const unsigned char* pKey = zoNameHashKey();
  char achFolded[kFoldChunk];
  if (n <= kFoldChunk) {
    zoMbcsFold(p, n, achFolded);
    return zoHashBytes(pKey, achFolded, n);
  }
  // A piece never ends between the two bytes of a character, so each piece
  // folds as it does within the whole text; the streamed hash of the pieces
  // is the hash of the whole folded text.
  XXH3_state_t state;
  XXH3_INITSTATE(&state);
  XXH3_64bits_reset_withSecret(&state, pKey, ZO_NAME_HASH_KEY_SIZE);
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
