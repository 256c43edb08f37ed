// platform/SysCalls.cpp — the test seam under the platform's system calls:
// counts, armed faults, the hook, and the wrappers of SysInternal.h.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "SysInternal.h"

namespace {

// The fault state of one kind of call.
struct SysFault {
  long m_nAfter;     // calls left until the fault fires; 0 = not armed
  int m_nErrno;      // errno the failed call reports
  BOOL m_bForGood;   // the armed fault stays on once reached
  BOOL m_bFailing;   // a for-good fault has been reached: every call fails
};

std::mutex g_mutex;                         // guards g_faults and the hook
SysFault g_faults[ZO_SYS_KINDS];            // one per kind
ZOSYSHOOK g_pfnHook = NULL;                 // the installed hook, or NULL
void* g_pHookContext = NULL;                // its context
std::atomic<int> g_nArmed(0);               // kinds armed or hooked: fast path when 0
std::atomic<long> g_arrCounts[ZO_SYS_KINDS];  // calls made, per kind

BOOL fnValidKind(int nKind) { return nKind >= 0 && nKind < ZO_SYS_KINDS; }

// Recomputes the fast-path flag; g_mutex held.
void fnUpdateArmed() {
  int nArmed = (g_pfnHook != NULL) ? 1 : 0;
  for (int i = 0; i < ZO_SYS_KINDS; i++)
    if (g_faults[i].m_nAfter > 0 || g_faults[i].m_bFailing) nArmed = 1;
  g_nArmed.store(nArmed, std::memory_order_release);
}

// Counts a call of nKind and decides whether it fails: 0 to go on, else
// the errno to fail it with.
int fnEnter(int nKind, const char* pszPath) {
  g_arrCounts[nKind].fetch_add(1, std::memory_order_relaxed);
  if (g_nArmed.load(std::memory_order_acquire) == 0) return 0;

  ZOSYSHOOK pfnHook;
  void* pContext;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    pfnHook = g_pfnHook;
    pContext = g_pHookContext;
  }
  int nHookErr = pfnHook ? pfnHook(nKind, pszPath, pContext) : 0;

  int nFaultErr = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    SysFault& f = g_faults[nKind];
    if (f.m_bFailing) {
      nFaultErr = f.m_nErrno;
    } else if (f.m_nAfter > 0 && --f.m_nAfter == 0) {
      nFaultErr = f.m_nErrno;
      if (f.m_bForGood) f.m_bFailing = TRUE;
      fnUpdateArmed();
    }
  }
  return nHookErr ? nHookErr : nFaultErr;
}

// Fails the call with nErr when it is non-zero.
inline BOOL fnFailed(int nErr) {
  if (nErr == 0) return FALSE;
  errno = nErr;
  return TRUE;
}

}  // namespace

void zoFailSysCall(int nKind, long nAfter, int nErrno, BOOL bForGood) {
  if (!fnValidKind(nKind)) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  SysFault& f = g_faults[nKind];
  f.m_nAfter = (nAfter > 0) ? nAfter : 0;
  f.m_nErrno = (nErrno != 0) ? nErrno : EIO;
  f.m_bForGood = bForGood;
  f.m_bFailing = FALSE;
  fnUpdateArmed();
}

BOOL zoSysFaultPending(int nKind) {
  if (!fnValidKind(nKind)) return FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_faults[nKind].m_nAfter > 0 ? TRUE : FALSE;
}

void zoResetSysFaults() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (int i = 0; i < ZO_SYS_KINDS; i++) g_faults[i] = SysFault{0, 0, FALSE, FALSE};
  g_pfnHook = NULL;
  g_pHookContext = NULL;
  fnUpdateArmed();
}

long zoSysCallCount(int nKind) {
  if (!fnValidKind(nKind)) return 0;
  return g_arrCounts[nKind].load(std::memory_order_relaxed);
}

ZOSYSHOOK zoSetSysHook(ZOSYSHOOK pfnHook, void* pContext) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ZOSYSHOOK pfnOld = g_pfnHook;
  g_pfnHook = pfnHook;
  g_pHookContext = pContext;
  fnUpdateArmed();
  return pfnOld;
}

int zoSysOpen(const char* pszPath, int nFlags, mode_t nMode) {
  if (fnFailed(fnEnter(ZO_SYS_OPEN, pszPath))) return -1;
  int fd;
  do fd = open(pszPath, nFlags | O_CLOEXEC, nMode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t zoSysRead(int fd, void* pBuf, size_t nCount) {
  if (fnFailed(fnEnter(ZO_SYS_READ, NULL))) return -1;
  ssize_t n;
  do n = read(fd, pBuf, nCount);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t zoSysWrite(int fd, const void* pBuf, size_t nCount) {
  if (fnFailed(fnEnter(ZO_SYS_WRITE, NULL))) return -1;
  ssize_t n;
  do n = write(fd, pBuf, nCount);
  while (n < 0 && errno == EINTR);
  return n;
}

int zoSysFsync(int fd) {
  if (fnFailed(fnEnter(ZO_SYS_FSYNC, NULL))) return -1;
  int n;
  do n = fsync(fd);
  while (n < 0 && errno == EINTR);
  return n;
}

int zoSysDirSync(int fd) {
  if (fnFailed(fnEnter(ZO_SYS_DIRSYNC, NULL))) return -1;
  int n;
  do n = fsync(fd);
  while (n < 0 && errno == EINTR);
  return n;
}

int zoSysRename(const char* pszOld, const char* pszNew) {
  if (fnFailed(fnEnter(ZO_SYS_RENAME, pszNew))) return -1;
  int n;
  do n = rename(pszOld, pszNew);
  while (n < 0 && errno == EINTR);
  return n;
}

int zoSysFlock(int fd, int nOperation) {
  if (fnFailed(fnEnter(ZO_SYS_LOCK, NULL))) return -1;
  int n;
  do n = flock(fd, nOperation);
  while (n < 0 && errno == EINTR);
  return n;
}

int zoSysMkdir(const char* pszPath, mode_t nMode) {
  if (fnFailed(fnEnter(ZO_SYS_MKDIR, pszPath))) return -1;
  int n;
  do n = mkdir(pszPath, nMode);
  while (n < 0 && errno == EINTR);
  return n;
}

int zoSysStat(const char* pszPath, struct stat* pStat) {
  if (fnFailed(fnEnter(ZO_SYS_STAT, pszPath))) return -1;
  int n;
  do n = stat(pszPath, pStat);
  while (n < 0 && errno == EINTR);
  return n;
}

int zoSysFstat(int fd, struct stat* pStat) {
  if (fnFailed(fnEnter(ZO_SYS_STAT, NULL))) return -1;
  int n;
  do n = fstat(fd, pStat);
  while (n < 0 && errno == EINTR);
  return n;
}

int zoSysLstat(const char* pszPath, struct stat* pStat) {
  if (fnFailed(fnEnter(ZO_SYS_STAT, pszPath))) return -1;
  int n;
  do n = lstat(pszPath, pStat);
  while (n < 0 && errno == EINTR);
  return n;
}

int zoSysUnlink(const char* pszPath) {
  if (fnFailed(fnEnter(ZO_SYS_UNLINK, pszPath))) return -1;
  int n;
  do n = unlink(pszPath);
  while (n < 0 && errno == EINTR);
  return n;
}

void zoSysClose(int fd) {
  if (fd >= 0) close(fd);
}
