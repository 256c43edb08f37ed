// platform/os/win32/PathMap.cpp — no path translation on Windows: '\\' and '/'
// both separate there, and a path goes to the system as it is.
#include "Mbcs.h"
#include "PathInternal.h"

std::string zoPosixPath(const char* pszPath) { return pszPath != NULL ? std::string(pszPath) : std::string(); }

std::string zoPathKey(const char* pszPath) {
  std::string str = zoPosixPath(pszPath);
  const int nLength = static_cast<int>(str.size());
  for (int i = 0; i < nLength;) {
    const int nChar = zoCharLen(str.data() + i, nLength - i);
    if (nChar == 1 && str[i] == '/') str[i] = '\\';
    i += nChar;
  }
  return str;
}
