// platform/base/SysKinds.h — the kinds of system call the platform makes on
// files, by which its seam counts and fails them, and the shapes of the
// hooks the test seams (TestSeams.h) install: the system-call hook and the
// clock.
#ifndef ZOUNDATA_PLATFORM_BASE_SYSKINDS_H_
#define ZOUNDATA_PLATFORM_BASE_SYSKINDS_H_

#include "WinTypes.h"

// Kinds of call.
enum {
  ZO_SYS_OPEN = 0,  // open(2) of a file or a folder
  ZO_SYS_READ,      // read(2)
  ZO_SYS_WRITE,     // write(2)
  ZO_SYS_FSYNC,     // fsync(2) of a file
  ZO_SYS_DIRSYNC,   // fsync(2) of a folder after a rename
  ZO_SYS_RENAME,    // rename(2)
  ZO_SYS_LOCK,      // flock(2)
  ZO_SYS_MKDIR,     // mkdir(2)
  ZO_SYS_STAT,      // stat(2), fstat(2), lstat(2)
  ZO_SYS_UNLINK,    // unlink(2)
  ZO_SYS_READLINK,  // readlink(2)
  ZO_SYS_FCHMOD,    // fchmod(2)
  ZO_SYS_OPENDIR,   // opendir(3) of a folder whose stale temporary files are swept
  ZO_SYS_KINDS
};

// The name of the system call of kind nKind ("open", "fsync", "flock", ...;
// both fsync kinds are "fsync"), or "" for a kind out of range.
ZOPLATFORM_API const char* zoSysCallName(int nKind);

// Called before each call with its kind and path (NULL for calls on an open
// descriptor). Return 0 to let the call proceed, or an errno to fail it.
typedef int (*ZOSYSHOOK)(int nKind, const char* pszPath, void* pContext);
// A clock the platform reads instead of the system's (CTime::GetCurrentTime):
// seconds since 1970-01-01 UTC.
typedef __time64_t (*ZOCLOCKPROC)(void);

#endif  // ZOUNDATA_PLATFORM_BASE_SYSKINDS_H_
