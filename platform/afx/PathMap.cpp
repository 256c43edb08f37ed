// platform/afx/PathMap.cpp — the Windows-form path translation as a CString,
// over the platform's own (PathInternal.h): the same on every platform.
#include "PathMap.h"

#include <string>

#include "PathInternal.h"

CString zoTranslatePath(LPCSTR pszPath) {
  std::string str;
  try {
    str = zoPosixPath(pszPath);
  } catch (...) {  // std::bad_alloc, the one thing zoPosixPath throws
    AfxThrowMemoryException();
  }
  if (str.size() > 0x7FFFFFF0u) AfxThrowMemoryException();  // beyond a CString's reach
  return CString(str.data(), static_cast<int>(str.size()));
}
