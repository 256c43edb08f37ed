// persist/ProfileAccess.h — the profile access layer: the one place where
// single ints and strings reach a file, under a section and a key.
//
// The gfnIni* operations read and write a plain INI file through the profile
// functions (an int as its "%d" text; a read gives the whole value, of any
// length, up to its first zero byte: it takes a buffer of INI_READ_BUFFER
// bytes, and a larger one while the profile function fills it; an empty
// value reads as the default; ints are read with atoi). The container-aware gfn* operations take an open
// ISSFile: the entry name is the section followed directly by the key, an
// int is 4 bytes least significant first, a string its bytes with no
// terminator; a missing entry, a failed size query, a wrong size (not 4 for
// an int, 0 for a string) or a failed read gives the default. A NULL
// container hands the call to the plain-INI twin. Writes report nothing.
// Stateless; CMemoryException* passes through.
#ifndef ZOUNDATA_PERSIST_PROFILEACCESS_H_
#define ZOUNDATA_PERSIST_PROFILEACCESS_H_

#include "StdAfx.h"
#include "zoSSFile.h"

// --- What an INI file carries ---
// A text written as an INI value reads back as written unless it holds a
// line break (the line ends there) or a NUL byte (the write stops there),
// begins or ends with a blank (reads trim them), is wrapped in one pair of
// matching quotes (reads drop them). Texts of any length are read whole.
// The store refuses such text at the door, its save quotes what only a
// hand-edited file can hold, and the tool names the rule a text breaks.
// Inline, so that the tool, outside the library, applies the same rules.

// The size of the first buffer an INI read hands to the profile function;
// a read that fills it is made again with a larger one.
const int INI_READ_BUFFER = 1024;

// Why an INI file would not give a text back as written.
enum {
  INI_CARRIED = 0,       // it would
  INI_LINE_BREAK = 1,    // a CR or an LF
  INI_NUL = 2,           // a NUL byte
  INI_BLANK_END = 3,     // a blank at either end
  INI_QUOTED = 4,        // wrapped in a pair of matching quotes
};

// The bytes an INI read trims from both ends of a value: space, tab, the
// line and page controls LF, VT, FF and CR, and the end-of-file mark 0x1A.
inline BOOL gfnIsIniBlank(char ch) { return ch == ' ' || ch == '\t' || (ch >= 0x0A && ch <= 0x0D) || ch == 0x1A; }

// TRUE when a read would change nLength bytes at pch that a write keeps: a
// blank at either end, or one pair of matching quotes around them.
inline BOOL gfnIniReadAlters(const char* pch, size_t nLength) {
  if (nLength == 0) return FALSE;
  char chFirst = pch[0], chLast = pch[nLength - 1];
  if (gfnIsIniBlank(chFirst) || gfnIsIniBlank(chLast)) return TRUE;
  return nLength >= 2 && (chFirst == '"' || chFirst == '\'') && chLast == chFirst;
}

// The first of the rules above that nLength bytes at pch break, in the
// order listed, or INI_CARRIED.
inline int gfnIniCarryFault(const char* pch, size_t nLength) {
  BOOL bNul = FALSE;
  for (size_t i = 0; i < nLength; i++) {
    if (pch[i] == '\r' || pch[i] == '\n') return INI_LINE_BREAK;
    if (pch[i] == '\0') bNul = TRUE;
  }
  if (bNul) return INI_NUL;
  if (nLength > 0 && (gfnIsIniBlank(pch[0]) || gfnIsIniBlank(pch[nLength - 1]))) return INI_BLANK_END;
  if (gfnIniReadAlters(pch, nLength)) return INI_QUOTED;
  return INI_CARRIED;
}

// --- Values under a section and a key ---

void gfnIniWriteInt(const CString& strSection, const CString& strKey, int nValue, const CString& strFile);
int gfnIniReadInt(const CString& strSection, const CString& strKey, int nDefault, const CString& strFile);
void gfnIniWriteString(const CString& strSection, const CString& strKey, const CString& strValue,
                       const CString& strFile);
CString gfnIniReadString(const CString& strSection, const CString& strKey, const CString& strDefault,
                         const CString& strFile);
// The names of section strSection's keys in strFile, in file order, each
// ended by a zero byte (comments left out); empty when there are none.
CString gfnIniReadKeyNames(const CString& strSection, const CString& strFile);

void gfnWriteInt(const CString& strSection, const CString& strKey, int nValue, const CString& strFile,
                 ISSFile* pFile);
int gfnReadInt(const CString& strSection, const CString& strKey, int nDefault, const CString& strFile,
               ISSFile* pFile);
void gfnWriteString(const CString& strSection, const CString& strKey, const CString& strValue,
                    const CString& strFile, ISSFile* pFile);
CString gfnReadString(const CString& strSection, const CString& strKey, const CString& strDefault,
                      const CString& strFile, ISSFile* pFile);
// gfnReadString with its result left in strOut (which must not be
// strDefault): the same calls in the same order, but the value's bytes go
// straight into the caller's string, so a load makes no copy of them.
void gfnReadStringInto(const CString& strSection, const CString& strKey, const CString& strDefault,
                       const CString& strFile, ISSFile* pFile, CString& strOut);

#endif  // ZOUNDATA_PERSIST_PROFILEACCESS_H_
