// platform/seams/TestSeams.h — the platform's test seams: faults under every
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
// TestSeams.cpp (the archive zoPlatformSeams), which only the test and benchmark programs link (the
// platform's own code merely reads what they set). So these functions have
// no export macro.
#ifndef ZOUNDATA_PLATFORM_SEAMS_TESTSEAMS_H_
#define ZOUNDATA_PLATFORM_SEAMS_TESTSEAMS_H_

#include "SysKinds.h"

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
// descriptor): ZOSYSHOOK (SysKinds.h). Installs the hook (NULL removes it);
// returns the previous one.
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
ZOCLOCKPROC zoSetClock(ZOCLOCKPROC pfnClock);

// Sets how long a writer waits for another holder of a file's lock
// (zoFileLockWait, FileService.h), in milliseconds (-1: as long as it
// takes); returns the wait before.
int zoSetFileLockWait(int nWaitMs);

#endif  // ZOUNDATA_PLATFORM_SEAMS_TESTSEAMS_H_
