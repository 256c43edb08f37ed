// platform/names/NameHash.h — the hash of every table over names that come from a
// file or a caller: keyed, so that names cannot be chosen to collide.
//
// Every form is XXH3-64 under one secret of random bytes drawn once per
// process (zoNameHashKey), so a file cannot aim at a chain: without the
// key, colliding names cannot be computed. The hash lives only in memory
// and differs from one process to the next; never store it.
// - zoHashBytes and CNameBytesHash are inline (XXH3 compiled in place), so
//   a short name in a hot loop costs a few instructions and no call;
// - zoNameHash is the same value through a call;
// - zoNameHashNoCase hashes the bytes as zoMbcsFold folds them, so that two
//   texts equal under zoMbcsEqualNoCase hash alike (under the code page
//   active at the call).
// Thread-safe.
#ifndef ZOUNDATA_PLATFORM_NAMES_NAMEHASH_H_
#define ZOUNDATA_PLATFORM_NAMES_NAMEHASH_H_

#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "WinTypes.h"

// XXH3 compiled into each user, static and renamed: no symbol of the
// library is needed or exported, and no call is made per short name.
#ifndef XXH_INLINE_ALL
#define XXH_INLINE_ALL
#define ZO_NAMEHASH_DEFINED_INLINE_ALL
#endif
#include <xxhash.h>
#ifdef ZO_NAMEHASH_DEFINED_INLINE_ALL
#undef XXH_INLINE_ALL
#undef ZO_NAMEHASH_DEFINED_INLINE_ALL
#endif

// Bytes of the process's hash key.
const size_t ZO_NAME_HASH_KEY_SIZE = XXH3_SECRET_DEFAULT_SIZE;

// The process's hash key: ZO_NAME_HASH_KEY_SIZE random bytes from the
// kernel, drawn at the first call; the same pointer for the life of the
// process. Never throws.
ZOPLATFORM_API const unsigned char* zoNameHashKey();

// The keyed hash of the n bytes at p under the key pKey (zoNameHashKey()).
inline uint64_t zoHashBytes(const unsigned char* pKey, const void* p, size_t n) {
  return XXH3_64bits_withSecret(p, n, pKey, ZO_NAME_HASH_KEY_SIZE);
}

// zoHashBytes(zoNameHashKey(), p, n), and the same of the text folded as
// zoMbcsFold folds it.
ZOPLATFORM_API uint64_t zoNameHash(const char* p, size_t n);
ZOPLATFORM_API uint64_t zoNameHashNoCase(const char* p, size_t n);

// The hasher of byte names for CNameTable: names are equal when their
// bytes are.
class CNameBytesHash {
 public:
  CNameBytesHash() : m_pKey(zoNameHashKey()) {}
  uint64_t operator()(const char* p, size_t n) const { return zoHashBytes(m_pKey, p, n); }
  uint64_t operator()(std::string_view sv) const { return zoHashBytes(m_pKey, sv.data(), sv.size()); }

 private:
  const unsigned char* m_pKey;  // zoNameHashKey(), fetched once
};

#endif  // ZOUNDATA_PLATFORM_NAMES_NAMEHASH_H_
