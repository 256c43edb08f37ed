// persist/IniCarry.h — what an INI file carries, the one home of the rule.
//
// A text written as an INI value reads back as written unless it holds a
// line break (the line ends there) or a NUL byte (the write stops there),
// begins or ends with a blank (reads trim them), is wrapped in one pair of
// matching quotes (reads drop them). Texts of any length are read whole.
// The store refuses such text at the door, its save quotes what only a
// hand-edited file can hold, and the tool names the rule a text breaks.
// Part of the access layer (ProfileAccess.h includes it); header-only and
// free of the class library, so that the tool applies the same rule
// (with the byte questions of the platform's Bytes.h, header-only too).
#ifndef ZOUNDATA_PERSIST_INICARRY_H_
#define ZOUNDATA_PERSIST_INICARRY_H_

#include <stddef.h>

#include "Bytes.h"

// The size of the first buffer an INI read hands to the profile function;
// a read that fills it is made again with a larger one.
const int INI_READ_BUFFER = 1024;

// Why an INI file would not give a text back as written.
enum {
  INI_CARRIED = 0,     // it would
  INI_LINE_BREAK = 1,  // a CR or an LF
  INI_NUL = 2,         // a NUL byte
  INI_BLANK_END = 3,   // a blank at either end
  INI_QUOTED = 4,      // wrapped in a pair of matching quotes
};

// The bytes an INI read trims from both ends of a value: space, tab, the
// line and page controls LF, VT, FF and CR, and the end-of-file mark 0x1A.
inline bool gfnIsIniBlank(char ch) { return ch == ' ' || ch == '\t' || (ch >= 0x0A && ch <= 0x0D) || ch == 0x1A; }

// True when a read would change nLength bytes at pch that a write keeps: a
// blank at either end, or one pair of matching quotes around them.
inline bool gfnIniReadAlters(const char* pch, size_t nLength) {
  if (nLength == 0) return false;
  char chFirst = pch[0], chLast = pch[nLength - 1];
  if (gfnIsIniBlank(chFirst) || gfnIsIniBlank(chLast)) return true;
  return nLength >= 2 && (chFirst == '"' || chFirst == '\'') && chLast == chFirst;
}

// The first of the rules above that nLength bytes at pch break, in the
// order listed, or INI_CARRIED.
inline int gfnIniCarryFault(const char* pch, size_t nLength) {
  // One question of most texts: a line break or a NUL byte. Only a text
  // that holds one is asked again, which of the two.
  if (zoHasLineBreakOr(pch, nLength, '\0')) return zoHasLineBreakOr(pch, nLength, '\r') ? INI_LINE_BREAK : INI_NUL;
  if (nLength > 0 && (gfnIsIniBlank(pch[0]) || gfnIsIniBlank(pch[nLength - 1]))) return INI_BLANK_END;
  if (gfnIniReadAlters(pch, nLength)) return INI_QUOTED;
  return INI_CARRIED;
}

#endif  // ZOUNDATA_PERSIST_INICARRY_H_
