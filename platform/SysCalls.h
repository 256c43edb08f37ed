// platform/SysCalls.h — the platform's test seams: faults under every
// file-system call (the INI engine, the file service, CFileFind, _mkdir),
// allocation faults, the clock, and the wait for a file's lock.
//
// Each system call the platform makes on a file goes through one place that
// counts it by kind and can make it fail: once at the k-th call from now, or
// for good from then on, with a chosen errno. A hook sees every call (kind
// and path) before it is made and may fail it too, so tests can record the
// calls (e.g. the folders _mkdir is asked for) or simulate a crash at any
// step. Thread-safe.
//
// Not for hosts, and not in any installed library: the seams are defined in
// TestSeams.cpp, which only the test and benchmark programs link (the
// platform's own code merely reads what they set). So these functions have
// no export macro.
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
  ZO_SYS_OPENDIR,   // opendir(3) of a folder whose stale temporary files are swept
  ZO_SYS_KINDS
};

// The name of the system call of kind nKind ("open", "fsync", "flock", ...;
// both fsync kinds are "fsync"), or "" for a kind out of range.
ZOPLATFORM_API const char* zoSysCallName(int nKind);

// The nAfter-th call of kind nKind from now (1 = the next) fails with
// nErrno; with bForGood, that call and every later one of the kind fail.
void zoFailSysCall(int nKind, long nAfter, int nErrno, BOOL bForGood);
// TRUE while a fault armed for nKind has not been reached yet.
BOOL zoSysFaultPending(int nKind);
// Disarms every fault and removes the hook.
void zoResetSysFaults();
// Calls of kind nKind made since the process started.
long zoSysCallCount(int nKind);

// Called before each call with its kind and path (NULL for calls on an open
// descriptor). Return 0 to let the call proceed, or an errno to fail it.
typedef int (*ZOSYSHOOK)(int nKind, const char* pszPath, void* pContext);
// Installs the hook (NULL removes it); returns the previous one.
ZOSYSHOOK zoSetSysHook(ZOSYSHOOK pfnHook, void* pContext);

// The nAfter-th call of zoAlloc from now fails (1 = the next one); 0
// disarms. The fault fires once, then allocation works again.
void zoFailAllocAfter(long nAfter);
// TRUE while an armed allocation fault has not been reached yet.
BOOL zoAllocFaultPending();
// Number of zoAlloc calls since the process started: exact while one
// thread allocates (the count takes no lock, so calls racing on several
// threads may count once).
long zoAllocCount();

// The clock CTime::GetCurrentTime reads. Returns the previous hook; NULL
// restores the system clock.
typedef __time64_t (*ZOCLOCKPROC)(void);
ZOCLOCKPROC zoSetClock(ZOCLOCKPROC pfnClock);

// Sets how long a writer waits for another holder of a file's lock
// (zoFileLockWait, FileService.h), in milliseconds (-1: as long as it
// takes); returns the wait before.
int zoSetFileLockWait(int nWaitMs);

#endif  // ZOUNDATA_PLATFORM_SYSCALLS_H_
