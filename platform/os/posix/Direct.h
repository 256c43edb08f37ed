// platform/os/posix/Direct.h — _mkdir, the run-time's folder creation,
// ours on POSIX.
#ifndef ZOUNDATA_PLATFORM_OS_DIRECT_H_
#define ZOUNDATA_PLATFORM_OS_DIRECT_H_

#include "WinTypes.h"

extern "C" {
// Creates one folder (Windows-form path, translated; mode 0777 less the
// umask). 0 on success, -1 on any failure (it exists, a parent is missing,
// an empty name). Never throws.
ZOPLATFORM_API int _mkdir(const char* pszDirName);
}

#endif  // ZOUNDATA_PLATFORM_OS_DIRECT_H_
