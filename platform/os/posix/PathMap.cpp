// platform/os/posix/PathMap.cpp — the Windows-form path's POSIX form.
#include <string.h>

#include <new>
#include <string>

#include "Mbcs.h"
#include "MbcsInternal.h"
#include "PathInternal.h"

namespace {

// Copies the nLength bytes of pszPath into pszOut, each '\\' that starts a
// character turned into '/'.
void sfnTranslate(const char* pszPath, size_t nLength, char* pszOut) {
  if (!zoMbcsHasLeadBytes()) {
    // Every byte is a character of its own: each '\\' is one.
    memcpy(pszOut, pszPath, nLength);
    char* pEnd = pszOut + nLength;
    for (char* p = pszOut; (p = static_cast<char*>(memchr(p, '\\', pEnd - p))) != NULL; ++p) *p = '/';
    return;
  }
  size_t i = 0;
  while (i < nLength) {
    size_t nLen = (nLength - i > 1 && _ismbblead(static_cast<unsigned char>(pszPath[i]))) ? 2 : 1;
    if (nLen == 2) {
      pszOut[i] = pszPath[i];
      pszOut[i + 1] = pszPath[i + 1];
    } else {
      pszOut[i] = (pszPath[i] == '\\') ? '/' : pszPath[i];
    }
    i += nLen;
  }
}

}  // namespace

std::string zoPosixPath(const char* pszPath) {
  if (pszPath == NULL) return std::string();
  size_t nLength = strlen(pszPath);
  std::string str(nLength, '\0');
  sfnTranslate(pszPath, nLength, &str[0]);
  return str;
}

std::string zoPathKey(const char* pszPath) { return zoPosixPath(pszPath); }
