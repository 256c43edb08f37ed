// platform/SysCalls.h — the test seam under every file-system call of the
// platform (the INI engine, the file service, CFileFind, _mkdir).
//
// Each system call the platform makes on a file goes through one place that
// counts it by kind and can make it fail: once at the k-th call from now, or
// for good from then on, with a chosen errno. A hook sees every call (kind
// and path) before it is made and may fail it too, so tests can record the
// calls (e.g. the folders _mkdir is asked for) or simulate a crash at any
// step. Thread-safe. Not for hosts: the library never touches it.
#ifndef ZOUNDATA_PLATFORM_SYSCALLS_H_
#define ZOUNDATA_PLATFORM_SYSCALLS_H_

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
  ZO_SYS_KINDS
};

// The name of the system call of kind nKind ("open", "fsync", "flock", ...;
// both fsync kinds are "fsync"), or "" for a kind out of range.
ZOPLATFORM_API const char* zoSysCallName(int nKind);

// The nAfter-th call of kind nKind from now (1 = the next) fails with
// nErrno; with bForGood, that call and every later one of the kind fail.
ZOPLATFORM_API void zoFailSysCall(int nKind, long nAfter, int nErrno, BOOL bForGood);
// TRUE while a fault armed for nKind has not been reached yet.
ZOPLATFORM_API BOOL zoSysFaultPending(int nKind);
// Disarms every fault and removes the hook.
ZOPLATFORM_API void zoResetSysFaults();
// Calls of kind nKind made since the process started.
ZOPLATFORM_API long zoSysCallCount(int nKind);

// Called before each call with its kind and path (NULL for calls on an open
// descriptor). Return 0 to let the call proceed, or an errno to fail it.
typedef int (*ZOSYSHOOK)(int nKind, const char* pszPath, void* pContext);
// Installs the hook (NULL removes it); returns the previous one.
ZOPLATFORM_API ZOSYSHOOK zoSetSysHook(ZOSYSHOOK pfnHook, void* pContext);

#endif  // ZOUNDATA_PLATFORM_SYSCALLS_H_
