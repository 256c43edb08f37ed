// tools/StaleKeys.h — what a store file holds of the store's own that its
// entries no longer use, and the file rewritten without it.
//
// The store's own keys are those of its layout (UndefLayout.h): in the four
// kinds' sections, "n<i>" and "v<i>" or "c<i>", and a list kind's element
// keys "iv_<name>_<j>" or "sv_<name>_<j>". Such a key is stale when no entry
// of the file's counts uses it: what a removed entry, or a list removed and
// made again shorter, leaves behind when a save writes only what it has.
// Everything else in the file (other sections, other keys, other container
// entries) belongs to someone else and is kept.
#ifndef ZOUNDATA_TOOLS_STALEKEYS_H_
#define ZOUNDATA_TOOLS_STALEKEYS_H_

#include <string>
#include <vector>

#include "StoreLayout.h"

class CzoToolFileLock;

// One stale key (INI) or entry (container).
struct SStaleKey {
  std::string strSection;  // the kind's section
  std::string strKey;      // the key (for a container, the entry's name after the section)
  size_t nBytes = 0;       // bytes it takes in the file (for INI, its line)
};

// The store's own keys or entries in the file that layout's entries do not
// use, in file order. Throws CToolError when the file cannot be read.
std::vector<SStaleKey> gfnFindStale(const std::string& strPath, const SLayout& layout);

// Rewrites the file held by lock without the stale keys, atomically.
// Throws CToolError with the cause when that fails (the file is unchanged).
void gfnDropStale(const std::string& strPath, const SLayout& layout, const std::vector<SStaleKey>& arrStale,
                  CzoToolFileLock& lock);

#endif  // ZOUNDATA_TOOLS_STALEKEYS_H_
