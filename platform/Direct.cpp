// platform/Direct.cpp — _mkdir over mkdir(2).
#include <errno.h>
#include <sys/stat.h>

#include <new>
#include <string>

#include "Direct.h"
#include "PathInternal.h"
#include "SysInternal.h"

// Refuses a null or empty name with ENOENT before translating the path, and turns a failed string
// allocation into ENOMEM, so no bad_alloc leaves this C-linkage function.
extern "C" int _mkdir(const char* pszDirName) {
  if (pszDirName == NULL || pszDirName[0] == '\0') {
    errno = ENOENT;
    return -1;
  }
  try {
    std::string strPath = zoPosixPath(pszDirName);
    return (zoSysMkdir(strPath.c_str(), 0777) == 0) ? 0 : -1;
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
}
