// platform/Direct.h — _mkdir: ours on POSIX; on Windows the run-time's, which
// this tree's own code reaches through the platform's system-call seam.
#ifndef ZOUNDATA_PLATFORM_DIRECT_H_
#define ZOUNDATA_PLATFORM_DIRECT_H_

#include "WinTypes.h"

#ifdef _WIN32
// The run-time's own _mkdir.
#include <direct.h>

// The run-time's _mkdir through the system-call seam (SysCalls.h, kind
// ZO_SYS_MKDIR), so that tests can watch it and fail it: otherwise its
// result and errno are the run-time's. The path goes to it as given.
ZOPLATFORM_API int zoMkdir(const char* pszDirName);

// The library, its tool and its tests (ZO_MKDIR_THROUGH_SEAM, set for what
// is built in this tree) call _mkdir by its name and reach zoMkdir; a host
// keeps the run-time's.
#ifdef ZO_MKDIR_THROUGH_SEAM
#define _mkdir zoMkdir
#endif
#else
extern "C" {
// Creates one folder (Windows-form path, translated; mode 0777 less the
// umask). 0 on success, -1 on any failure (it exists, a parent is missing,
// an empty name). Never throws.
ZOPLATFORM_API int _mkdir(const char* pszDirName);
}
#endif  // _WIN32

#endif  // ZOUNDATA_PLATFORM_DIRECT_H_
