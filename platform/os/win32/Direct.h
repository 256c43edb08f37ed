// platform/os/win32/Direct.h — _mkdir: the run-time's own on Windows, which
// this tree's own code reaches through the platform's system-call seam.
#ifndef ZOUNDATA_PLATFORM_OS_DIRECT_H_
#define ZOUNDATA_PLATFORM_OS_DIRECT_H_

#include "WinTypes.h"

// The run-time's own _mkdir.
#include <direct.h>

// The run-time's _mkdir through the system-call seam (kind ZO_SYS_MKDIR),
// so that tests can watch it and fail it: otherwise its result and errno
// are the run-time's. The path goes to it as given.
ZOPLATFORM_API int zoMkdir(const char* pszDirName);

// The library, its tool and its tests (ZO_MKDIR_THROUGH_SEAM, set for what
// is built in this tree) call _mkdir by its name and reach zoMkdir; a host
// keeps the run-time's.
#ifdef ZO_MKDIR_THROUGH_SEAM
#define _mkdir zoMkdir
#endif

#endif  // ZOUNDATA_PLATFORM_OS_DIRECT_H_
