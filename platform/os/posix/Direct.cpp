// platform/os/posix/Direct.cpp — _mkdir over mkdir(2).
#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>

#include <new>
#include <string>

#include "Direct.h"
#include "PathInternal.h"
#include "SysPosix.h"

extern "C" int _mkdir(const char* pszDirName) {
  if (pszDirName == NULL || pszDirName[0] == '\0') {
    errno = ENOENT;
    return -1;
  }
  // mkdir(2) refuses a name of PATH_MAX bytes or more with ENAMETOOLONG;
  // refusing it before the translation keeps each call bounded, so a caller
  // that tries every prefix of a very long path stays linear in its length.
  if (strnlen(pszDirName, PATH_MAX) >= PATH_MAX) {
    errno = ENAMETOOLONG;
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
