// platform/NameHash.h — the hash of every table over names that come from a
// file or a caller: keyed, so that names cannot be chosen to collide.
//
// zoNameHash is XXH3-64 of the bytes with a seed drawn at random once per
// process (from the kernel's random source when the library is loaded), so
// its values differ from run to run and are never stored. zoNameHashNoCase
// hashes the bytes as zoMbcsFold folds them, so that two texts equal under
// zoMbcsEqualNoCase hash alike (under the code page active at the call).
// Thread-safe.
#ifndef ZOUNDATA_PLATFORM_NAMEHASH_H_
#define ZOUNDATA_PLATFORM_NAMEHASH_H_

#include <stddef.h>
#include <stdint.h>

#include "WinTypes.h"

ZOPLATFORM_API uint64_t zoNameHash(const char* p, size_t n);
ZOPLATFORM_API uint64_t zoNameHashNoCase(const char* p, size_t n);

#endif  // ZOUNDATA_PLATFORM_NAMEHASH_H_
