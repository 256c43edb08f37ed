// platform/os/posix/SysPosix.h — the POSIX system calls of the platform's
// POSIX sources (not installed), each through the seam of SysCalls.h
// (posix/SysCalls.cpp).
#ifndef ZOUNDATA_PLATFORM_OS_SYSPOSIX_H_
#define ZOUNDATA_PLATFORM_OS_SYSPOSIX_H_

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "SysCalls.h"

// open(2) of a file or a folder (ZO_SYS_OPEN).
int zoSysOpen(const char* pszPath, int nFlags, mode_t nMode = 0);
// read(2) (ZO_SYS_READ).
ssize_t zoSysRead(int fd, void* pBuf, size_t nCount);
// write(2) (ZO_SYS_WRITE).
ssize_t zoSysWrite(int fd, const void* pBuf, size_t nCount);
// fsync(2) of a file (ZO_SYS_FSYNC).
int zoSysFsync(int fd);
// fsync(2) of a folder, after a rename in it (ZO_SYS_DIRSYNC).
int zoSysDirSync(int fd);
// rename(2) (ZO_SYS_RENAME); the hook sees pszNew, the path replaced.
int zoSysRename(const char* pszOld, const char* pszNew);
// flock(2) (ZO_SYS_LOCK).
int zoSysFlock(int fd, int nOperation);
// mkdir(2) (ZO_SYS_MKDIR).
int zoSysMkdir(const char* pszPath, mode_t nMode);
// stat(2), fstat(2), lstat(2) (ZO_SYS_STAT).
int zoSysStat(const char* pszPath, struct stat* pStat);
int zoSysFstat(int fd, struct stat* pStat);
int zoSysLstat(const char* pszPath, struct stat* pStat);
// unlink(2) (ZO_SYS_UNLINK).
int zoSysUnlink(const char* pszPath);
// readlink(2) (ZO_SYS_READLINK).
ssize_t zoSysReadlink(const char* pszPath, char* pBuf, size_t nSize);
// fchmod(2) (ZO_SYS_FCHMOD).
int zoSysFchmod(int fd, mode_t nMode);
// opendir(3) (ZO_SYS_OPENDIR): NULL with errno set when it fails. A failure
// is not recorded as the thread's last: the one caller, the sweep after a
// commit that succeeded, only stops.
DIR* zoSysOpendir(const char* pszPath);
// close(2): not counted, never failed, not retried (the descriptor is gone
// whatever close reports).
void zoSysClose(int fd);

#endif  // ZOUNDATA_PLATFORM_OS_SYSPOSIX_H_
