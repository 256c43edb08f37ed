// tools/StoreLayout.h — reads a store's data file key by key, in file order.
//
// The store has no enumeration of its names, so the tool reads its data file
// through the public profile function and the storage library, following the
// store's layout: section "m" holds the four counts ("i_c", "s_c", "ia_c",
// "sa_c"); sections "i_v", "s_v", "ia_v" and "sa_v" hold each entry's name
// ("n%d"), value ("v%d") or element count ("c%d"), and each list's elements
// ("iv_%s_%d", "sv_%s_%d"). In a container each section/key pair is the
// entry named by the two texts joined. Values are read as the store reads
// them: in an INI file an int is its decimal text and a string its whole
// text; in a container an int is exactly 4 bytes, little-endian,
// and a string its bytes up to the first zero byte; whatever is missing or
// malformed reads as 0 or the empty string. So what this reader gives is what
// the store loads, entry for entry, duplicates included.
//
// As the store, the reader refuses a file whose counts call for keys and
// texts of more bytes, together, than the file's size, one whose count or
// element count is there but is no count, and an INI file whose value it
// reads holds a NUL byte. It also notes every key that a count calls for and
// the file lacks, which the store silently reads as a default.
#ifndef ZOUNDATA_TOOLS_STORELAYOUT_H_
#define ZOUNDATA_TOOLS_STORELAYOUT_H_

#include <string>
#include <vector>

#include "ToolSupport.h"

// One entry of the file, at its position in its kind.
struct SLayoutEntry {
  std::string strName;                  // the name stored under "n%d"
  int nValue = 0;                       // kind 0: the value under "v%d"
  std::string strValue;                 // kind 1: the value under "v%d"
  std::vector<int> arrInts;             // kind 2: the elements, in order
  std::vector<std::string> arrStrings;  // kind 3: the elements, in order
};

// Everything a store file holds, as the store loads it.
struct SLayout {
  EBackEnd eBackEnd = BACKEND_CONTAINER;  // the back end it was read with
  long long nFileSize = 0;                // size of the file in bytes
  std::vector<SLayoutEntry> arrKinds[4];  // the entries by kind number, in file order
  std::vector<std::string> arrProblems;   // faults: keys the counts call for that are missing, ...
  bool bNoCounts = false;                 // section "m" holds none of the four counts
};

// Reads the whole file with the given back end (not BACKEND_DETECT). Throws
// CToolError with ZO_EXIT_UNREADABLE when the file cannot be opened, a
// count is out of bounds or no count, or an INI value holds a NUL byte;
// ZO_EXIT_ABSENT when it is missing.
SLayout gfnReadLayout(const std::string& strPath, EBackEnd eBackEnd);

// The exit status for a failed ssFileOpen: ZO_EXIT_ABSENT for a missing
// file, ZO_EXIT_BUSY for a lock not had, ZO_EXIT_REFUSED when memory ran
// out, ZO_EXIT_UNREADABLE when the file cannot be read as a store (foreign,
// damaged, beyond the format, a failed read).
int gfnOpenErrorStatus(int nResult);
// Why ssFileOpen failed, in words, from its negative result.
std::string gfnOpenErrorText(int nResult);

// The file's entries as a table for people.
std::string gfnLayoutTable(const std::string& strPath, const SLayout& layout);

// The file's entries as JSON: one array per kind ("int", "string",
// "int-list", "string-list"), each entry with its position and name and its
// value or elements. The back end and the path are left out, so the same
// contents in either back end give the same JSON.
nlohmann::ordered_json gfnLayoutJson(const SLayout& layout);

#endif  // ZOUNDATA_TOOLS_STORELAYOUT_H_
