// platform/os/SysSeam.cpp — the system-call seam (counts, armed faults, the
// hook), whose state is in SeamState.h, and the calling thread's failure
// records: the same on every platform. The wrappers of the calls
// themselves are the platform's (posix/SysCalls.cpp, win32/SysCalls.cpp).
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "SeamState.h"
#include "SysCalls.h"

SZoSysSeam g_zoSysSeam;
std::atomic<long> g_zoAllocCount(0);
std::atomic<long> g_zoAllocFailAfter(0);

void SZoSysSeam::fnUpdateArmed() {
  int nArmed = (m_pfnHook != NULL) ? 1 : 0;
  for (int i = 0; i < ZO_SYS_KINDS; i++)
    if (m_faults[i].m_nAfter > 0 || m_faults[i].m_bFailing) nArmed = 1;
  m_nArmed.store(nArmed, std::memory_order_release);
}

namespace {

// Counts a call of nKind and decides whether it fails: 0 to go on, else
// the errno to fail it with.
int sfnEnter(int nKind, const char* pszPath) {
  SZoSysSeam& seam = g_zoSysSeam;
  seam.m_arrCounts[nKind].fetch_add(1, std::memory_order_relaxed);
  if (seam.m_nArmed.load(std::memory_order_acquire) == 0) return 0;

  ZOSYSHOOK pfnHook;
  void* pContext;
  {
    std::lock_guard<std::mutex> lock(seam.m_mutex);
    pfnHook = seam.m_pfnHook;
    pContext = seam.m_pHookContext;
  }
  int nHookErr = pfnHook ? pfnHook(nKind, pszPath, pContext) : 0;

  int nFaultErr = 0;
  {
    std::lock_guard<std::mutex> lock(seam.m_mutex);
    SZoSysFault& f = seam.m_faults[nKind];
    if (f.m_bFailing) {
      nFaultErr = f.m_nErrno;
    } else if (f.m_nAfter > 0 && --f.m_nAfter == 0) {
      nFaultErr = f.m_nErrno;
      if (f.m_bForGood) f.m_bFailing = TRUE;
      seam.fnUpdateArmed();
    }
  }
  return nHookErr ? nHookErr : nFaultErr;
}

// A thread's failure records: the last failed call, and the last failure
// the file service reported. Kept in the thread's record of the system
// (zoSysThreadRecord), not in a thread-local object with a destructor,
// which the C library would allocate for, aborting when that fails.
struct CThreadFailures {
  bool m_bMade;  // the record has been set up (it starts zero-filled)
  bool m_bCall;  // m_call holds a failure
  CSysFailure m_call;
  CSysFailure m_reported;
};
// The calling thread's records, made on first use; NULL without memory.
CThreadFailures* sfnThreadFailures() {
  CThreadFailures* p = static_cast<CThreadFailures*>(zoSysThreadRecord(sizeof(CThreadFailures)));
  if (p != NULL && !p->m_bMade) {
    p->m_bMade = true;
    p->m_call.m_nKind = -1;
    p->m_reported.m_nKind = ZO_SYS_NONE;
  }
  return p;
}

}  // namespace

void zoSysSetFailure(CSysFailure* pFailure, int nKind, int nErrno, const char* pszPath) {
  pFailure->m_nKind = nKind;
  pFailure->m_nErrno = nErrno;
  size_t n = pszPath != NULL ? strnlen(pszPath, ZO_SYS_PATH_ROOM - 1) : 0;
  if (n > 0 && pFailure->m_szPath != pszPath) memmove(pFailure->m_szPath, pszPath, n);
  pFailure->m_szPath[n] = '\0';
}

int zoSysEnter(int nKind, const char* pszPath) { return sfnEnter(nKind, pszPath); }

void zoSysRecord(int nKind, const char* pszPath) {
  const int nErrno = errno;
  zoSysNoteFailure(nKind, nErrno, pszPath);
  errno = nErrno;
}

const char* zoSysCallName(int nKind) { return zoSysValidKind(nKind) ? g_arrSysCallNames[nKind] : ""; }

const CSysFailure* zoSysLastFailure() {
  CThreadFailures* p = sfnThreadFailures();
  return (p != NULL && p->m_bCall) ? &p->m_call : NULL;
}

void zoSysClearFailure() {
  CThreadFailures* p = sfnThreadFailures();
  if (p != NULL) p->m_bCall = false;
}

void zoSysNoteFailure(int nKind, int nErrno, const char* pszPath) {
  CThreadFailures* p = sfnThreadFailures();
  if (p == NULL) return;
  p->m_bCall = true;
  zoSysSetFailure(&p->m_call, nKind, nErrno, pszPath);
}

const CSysFailure* zoSysReportedFailure() {
  CThreadFailures* p = sfnThreadFailures();
  return p != NULL ? &p->m_reported : NULL;
}

void zoSysReport(int nKind, int nErrno, const char* pszPath) {
  CThreadFailures* p = sfnThreadFailures();
  if (p != NULL) zoSysSetFailure(&p->m_reported, nKind, nErrno, pszPath);
}

namespace {

// TRUE when this allocation is the one an armed fault is waiting for.
BOOL sfnAllocFaultHit() {
  long n = g_zoAllocFailAfter.load(std::memory_order_relaxed);
  while (n > 0) {
    if (g_zoAllocFailAfter.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) return (n == 1) ? TRUE : FALSE;
  }
  return FALSE;
}

}  // namespace

void* zoHeapAlloc(size_t nSize) {
  // Counted with a plain load and store, not a locked add: exact for one
  // thread, and calls racing on several threads may count once.
  g_zoAllocCount.store(g_zoAllocCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (sfnAllocFaultHit()) return NULL;
  void* p = malloc(nSize != 0 ? nSize : 1);
  if (p != NULL && nSize >= ZO_LARGE_BUFFER) zoAdviseLarge(p, nSize);
  return p;
}
