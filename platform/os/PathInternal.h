// platform/os/PathInternal.h — path translation for the platform's own sources
// (not installed): the POSIX form of a Windows-form path, as std::string.
#ifndef ZOUNDATA_PLATFORM_OS_PATHINTERNAL_H_
#define ZOUNDATA_PLATFORM_OS_PATHINTERNAL_H_

#include <string>

// Every '\\' that starts a character under the active code page becomes
// '/'. NULL gives "". Throws std::bad_alloc (callers inside the platform
// turn it into their own failure result).
std::string zoPosixPath(const char* pszPath);

// The one spelling of a path that the profile batches know a file by, so
// that every spelling of it reaches its batch: the POSIX form here; on
// Windows the path with each '/' that starts a character as '\\'. Throws
// std::bad_alloc.
std::string zoPathKey(const char* pszPath);

#endif  // ZOUNDATA_PLATFORM_OS_PATHINTERNAL_H_
