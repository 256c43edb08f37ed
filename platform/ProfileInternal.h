// platform/ProfileInternal.h — what both builds of the profile functions
// share (not installed): the test of a write's texts.
#ifndef ZOUNDATA_PLATFORM_PROFILEINTERNAL_H_
#define ZOUNDATA_PLATFORM_PROFILEINTERNAL_H_

#include <string.h>

#include <string_view>

#include "IniModel.h"
#include "WinTypes.h"

// TRUE when the texts of a write cannot change the file's structure and
// the file would give them back: no line break anywhere, a section name
// without ']' (its header would end there), a key neither holding '=' nor
// read as a header or a comment.
inline bool zoProfileWritable(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue) {
  if (pszSection == NULL || strpbrk(pszSection, "\r\n") != NULL || strchr(pszSection, ']') != NULL) return false;
  if (pszKey != NULL) {
    if (strpbrk(pszKey, "\r\n") != NULL || strchr(pszKey, '=') != NULL) return false;
    std::string_view svKey = CIniModel::fnTrim(pszKey);
    if (!svKey.empty() && (svKey[0] == '[' || svKey[0] == ';')) return false;
  }
  if (pszValue != NULL && strpbrk(pszValue, "\r\n") != NULL) return false;
  return true;
}

#endif  // ZOUNDATA_PLATFORM_PROFILEINTERNAL_H_
