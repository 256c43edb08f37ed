// platform/profile/ProfileInternal.h — what both builds of the profile functions
// share (not installed): the test of a write's texts.
#ifndef ZOUNDATA_PLATFORM_PROFILE_PROFILEINTERNAL_H_
#define ZOUNDATA_PLATFORM_PROFILE_PROFILEINTERNAL_H_

#include <stdint.h>
#include <string.h>

#include <string_view>

#include "Bytes.h"
#include "IniModel.h"
#include "WinTypes.h"

// The length of the text at psz, and TRUE when it holds no CR, no LF and
// no chStop (0: no byte besides). The text is measured once; the texts of
// a save are many and short, and zoHasLineBreakOr asks them without a call.
inline bool zoProfileTextClean(LPCSTR psz, char chStop, size_t* pnLength) {
  const size_t n = strlen(psz);
  *pnLength = n;
  return !zoHasLineBreakOr(psz, n, chStop);
}

// TRUE when the texts of a write cannot change the file's structure and
// the file would give them back: no line break anywhere, a section name
// without ']' (its header would end there), a key neither holding '=' nor
// read as a header or a comment. The texts' lengths come out on the way
// (0 for a NULL text).
inline bool zoProfileWritable(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue, size_t* pnSection, size_t* pnKey,
                              size_t* pnValue) {
  *pnSection = *pnKey = *pnValue = 0;
  if (pszSection == NULL || !zoProfileTextClean(pszSection, ']', pnSection)) return false;
  if (pszKey != NULL) {
    if (!zoProfileTextClean(pszKey, '=', pnKey)) return false;
    std::string_view svKey = CIniModel::fnTrim(std::string_view(pszKey, *pnKey));
    if (!svKey.empty() && (svKey[0] == '[' || svKey[0] == ';')) return false;
  }
  if (pszValue != NULL && !zoProfileTextClean(pszValue, '\0', pnValue)) return false;
  return true;
}

inline bool zoProfileWritable(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue) {
  size_t nSection, nKey, nValue;
  return zoProfileWritable(pszSection, pszKey, pszValue, &nSection, &nKey, &nValue);
}

#endif  // ZOUNDATA_PLATFORM_PROFILE_PROFILEINTERNAL_H_
