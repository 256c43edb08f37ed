// platform/os/SysCalls.h — the seam under the system calls of the platform's
// own sources (not installed), the same on every platform: the wrappers
// themselves are each platform's (posix/SysPosix.h over open, read, write,
// fsync, rename, flock, mkdir, stat, unlink, readlink, fchmod and opendir;
// win32/SysWin32.h over their Win32 counterparts), and they pass through the
// seam declared here, whose faults and hook the test seams (TestSeams.h) arm.
//
// Each wrapper counts its call by kind, shows it to the hook (with the path
// when there is one), fails it when a fault armed for the kind is reached
// (errno set, -1 returned), and otherwise makes the real call, retrying it
// while it is interrupted (EINTR). Results and errno are the system call's.
// A call that fails, really or by an armed fault, is recorded as the
// calling thread's last failed call (zoSysLastFailure), so that the file
// service can say which call failed, how, and on what. zoSysClose is
// neither counted nor failed. Thread-safe.
#ifndef ZOUNDATA_PLATFORM_OS_SYSCALLS_H_
#define ZOUNDATA_PLATFORM_OS_SYSCALLS_H_

#include <errno.h>
#include <stddef.h>
#include <time.h>

#include "SysKinds.h"

// --- The seam (SysSeam.cpp) --------------------------------------------------

// Counts a call of nKind on pszPath (NULL for one on a descriptor or a
// handle), shows it to the hook and reaches any armed fault: 0 to make the
// call, else the errno to fail it with.
int zoSysEnter(int nKind, const char* pszPath);
// Records the call of nKind on pszPath that just failed as the calling
// thread's last failed call; errno is kept.
void zoSysRecord(int nKind, const char* pszPath);
// The name of each kind of call, as the platform's wrappers make it.
extern const char* const g_arrSysCallNames[ZO_SYS_KINDS];

// One call of kind nKind on pszPath through the seam: counted, shown to the
// hook, failed (errno set, -1 returned) when a fault is armed, retried while
// it is interrupted, and recorded when it fails. fnSys returns a negative
// number and sets errno when the call fails.
template <class T, class FnSys>
T zoSysCall(int nKind, const char* pszPath, FnSys fnSys) {
  const int nFault = zoSysEnter(nKind, pszPath);
  if (nFault != 0) {
    errno = nFault;
    zoSysRecord(nKind, pszPath);
    return -1;
  }
  T n;
  do n = fnSys();
  while (n < 0 && errno == EINTR);
  if (n < 0) zoSysRecord(nKind, pszPath);
  return n;
}

// --- What else the platform asks of the system (each platform's SysCalls.cpp)

// The local calendar fields of t (the time zone's rules, TZ on POSIX) in
// *ptm: ptm, or NULL when t cannot be converted. Thread-safe.
struct tm* zoSysLocalTime(__time64_t t, struct tm* ptm);
// Fills p[0..n) from the system's random source as far as it gives: the
// count of bytes filled (less than n when the source has no more to give,
// e.g. its pool not yet ready at boot). Never blocks.
size_t zoSysRandom(void* p, size_t n);
// The calling process's id.
long zoSysProcessId();
// The calling thread's record of nSize bytes, zero-filled when made on its
// first use, freed when the thread ends; NULL when it could not be had. The
// one caller (the failure records, SysSeam.cpp) always passes the same size.
// It comes from the C library's calloc, not zoAlloc: a record is a report,
// not a platform object, so it must not consume zoAlloc's armed faults.
void* zoSysThreadRecord(size_t nSize);

// Tells the system that the nSize bytes at p, not yet touched, are one
// large buffer about to be filled: on Linux its 2 MiB-aligned interior may
// then be backed by huge pages (MADV_HUGEPAGE), so that filling tens of
// megabytes costs a few page faults instead of one per 4 KiB. A hint: it
// does nothing for fewer than ZO_LARGE_BUFFER bytes, or where the system
// takes no such advice (Windows), and never fails. zoHeapAlloc gives it for every block that large.
const size_t ZO_LARGE_BUFFER = 8u << 20;
ZOPLATFORM_API void zoAdviseLarge(void* p, size_t nSize);

// A block of nSize bytes from the C heap (a size of 0 gives a valid, unique
// block), advised as large when it is, or NULL when the heap refuses or a
// test armed an allocation fault for this call (SeamState.h): the body of
// the platform allocator zoAlloc (Allocator.h), which throws the class
// library's memory exception for NULL. Every call is counted. Thread-safe.
ZOPLATFORM_API void* zoHeapAlloc(size_t nSize);

// A failed call: its kind (ZO_SYS_..., or -1 for a failure without one,
// such as memory running out; ZO_SYS_NONE in a report of no failure), its
// errno and the path it was made on ("" for a call on a descriptor). Paths
// are cut at ZO_SYS_PATH_ROOM-1 bytes.
const size_t ZO_SYS_PATH_ROOM = 4096;
const int ZO_SYS_NONE = -2;
struct CSysFailure {
  int m_nKind;
  int m_nErrno;
  char m_szPath[ZO_SYS_PATH_ROOM];
};
// The calling thread's last failed call since zoSysClearFailure, or NULL
// when none failed (or the thread's record could not be had). Valid until
// the thread's next call of the seam.
const CSysFailure* zoSysLastFailure();
// Forgets the calling thread's last failed call.
void zoSysClearFailure();
// Sets the record *pFailure: the kind, the errno, and the path cut to the
// record's room (NULL: ""). Never fails.
void zoSysSetFailure(CSysFailure* pFailure, int nKind, int nErrno, const char* pszPath);
// Records a failure that no failing call reported (a folder where a file
// was to be, a link loop, memory) as the thread's last failed call.
void zoSysNoteFailure(int nKind, int nErrno, const char* pszPath);
// The calling thread's record of the failure its file service reported
// last (zoGetLastFileFailure), or NULL when it could not be had; and its
// setting (nKind ZO_SYS_NONE: the last operation succeeded).
const CSysFailure* zoSysReportedFailure();
void zoSysReport(int nKind, int nErrno, const char* pszPath);

#endif  // ZOUNDATA_PLATFORM_OS_SYSCALLS_H_
