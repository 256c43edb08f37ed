// platform/Direct.h — the run-time's _mkdir.
#ifndef ZOUNDATA_PLATFORM_DIRECT_H_
#define ZOUNDATA_PLATFORM_DIRECT_H_

#include "WinTypes.h"

#ifdef _WIN32
// The run-time's own _mkdir.
#include <direct.h>
#else
extern "C" {
// Creates one folder (Windows-form path, translated; mode 0777 less the
// umask). 0 on success, -1 on any failure (it exists, a parent is missing,
// an empty name). Never throws.
ZOPLATFORM_API int _mkdir(const char* pszDirName);
}
#endif  // _WIN32

#endif  // ZOUNDATA_PLATFORM_DIRECT_H_
