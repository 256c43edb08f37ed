// platform/SysInternal.h — the system calls of the platform's own sources
// (not installed): thin wrappers over open, read, write, fsync, rename,
// flock, mkdir, stat, unlink, readlink, fchmod and opendir that pass through the
// test seam of SysCalls.h.
//
// Each wrapper counts its call by kind, shows it to the hook (with the path
// when there is one), fails it when a fault armed for the kind is reached
// (errno set, -1 returned), and otherwise makes the real call, retrying it
// while it is interrupted (EINTR). Results and errno are the system call's.
// A call that fails, really or by an armed fault, is recorded as the
// calling thread's last failed call (zoSysLastFailure), so that the file
// service can say which call failed, how, and on what. zoSysClose is
// neither counted nor failed. Thread-safe.
#ifndef ZOUNDATA_PLATFORM_SYSINTERNAL_H_
#define ZOUNDATA_PLATFORM_SYSINTERNAL_H_

#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <dirent.h>
#endif

#include "SysCalls.h"

// --- The seam (SysCalls.cpp) --------------------------------------------------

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

#ifndef _WIN32
// --- The POSIX calls (SysCallsPosix.cpp; on Windows SysWin32.h) -------------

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
#endif  // !_WIN32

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
// Records a failure that no failing call reported (a folder where a file
// was to be, a link loop, memory) as the thread's last failed call.
void zoSysNoteFailure(int nKind, int nErrno, const char* pszPath);
// The calling thread's record of the failure its file service reported
// last (zoGetLastFileFailure), or NULL when it could not be had; and its
// setting (nKind ZO_SYS_NONE: the last operation succeeded).
const CSysFailure* zoSysReportedFailure();
void zoSysReport(int nKind, int nErrno, const char* pszPath);

// TRUE when the active code page has lead bytes (Mbcs.h), so that byte-wise
// fast paths know when they may skip the character walk.
BOOL zoMbcsHasLeadBytes();
// The active code page's lead bytes: 256 entries, non-zero for a lead byte;
// *pbHasLeadBytes FALSE when there is none. Valid for the process's life.
const unsigned char* zoMbcsLeadTable(BOOL* pbHasLeadBytes);

#endif  // ZOUNDATA_PLATFORM_SYSINTERNAL_H_
