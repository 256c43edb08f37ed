// platform/SysInternal.h — the system calls of the platform's own sources
// (not installed): thin wrappers over open, read, write, fsync, rename,
// flock, mkdir, stat and unlink that pass through the test seam of
// SysCalls.h.
//
// Each wrapper counts its call by kind, shows it to the hook (with the path
// when there is one), fails it when a fault armed for the kind is reached
// (errno set, -1 returned), and otherwise makes the real call, retrying it
// while it is interrupted (EINTR). Results and errno are the system call's.
// zoSysClose is neither counted nor failed. Thread-safe.
#ifndef ZOUNDATA_PLATFORM_SYSINTERNAL_H_
#define ZOUNDATA_PLATFORM_SYSINTERNAL_H_

#include <sys/stat.h>
#include <sys/types.h>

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
// close(2): not counted, never failed, not retried (the descriptor is gone
// whatever close reports).
void zoSysClose(int fd);

// TRUE when the active code page has lead bytes (Mbcs.h), so that byte-wise
// fast paths know when they may skip the character walk.
BOOL zoMbcsHasLeadBytes();

#endif  // ZOUNDATA_PLATFORM_SYSINTERNAL_H_
