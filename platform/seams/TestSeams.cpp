// platform/seams/TestSeams.cpp — the test seams of TestSeams.h, which arm the
// state the platform reads (SeamState.h). Linked into the test, fuzz and
// benchmark programs only (zoPlatformSeams), never into a library.
#include <errno.h>

#include "SeamState.h"

// Sets and reads the state that the platform's file calls, allocation, clock and lock wait
// consult. Changes to faults and the hook are made under g_zoSysSeam's mutex and finish with
// fnUpdateArmed(), while the counters, allocation fault, clock and wait are atomics used without
// it.
void zoFailSysCall(int nKind, long nAfter, int nErrno, BOOL bForGood) {
  if (!zoSysValidKind(nKind)) return;
  std::lock_guard<std::mutex> lock(g_zoSysSeam.m_mutex);
  SZoSysFault& f = g_zoSysSeam.m_faults[nKind];
  f.m_nAfter = (nAfter > 0) ? nAfter : 0;
  // An errno of 0 would be a failure without a reason, so it becomes EIO.
  f.m_nErrno = (nErrno != 0) ? nErrno : EIO;
  f.m_bForGood = bForGood;
  f.m_bFailing = FALSE;
  g_zoSysSeam.fnUpdateArmed();
}

BOOL zoSysFaultPending(int nKind) {
  if (!zoSysValidKind(nKind)) return FALSE;
  std::lock_guard<std::mutex> lock(g_zoSysSeam.m_mutex);
  return g_zoSysSeam.m_faults[nKind].m_nAfter > 0 ? TRUE : FALSE;
}

void zoResetSysFaults() {
  std::lock_guard<std::mutex> lock(g_zoSysSeam.m_mutex);
  // The call counts stay, as do the allocation fault, clock and lock wait; a test compares counts
  // before and after.
  for (int i = 0; i < ZO_SYS_KINDS; i++) g_zoSysSeam.m_faults[i] = SZoSysFault{0, 0, FALSE, FALSE};
  g_zoSysSeam.m_pfnHook = NULL;
  g_zoSysSeam.m_pHookContext = NULL;
  g_zoSysSeam.fnUpdateArmed();
}

long zoSysCallCount(int nKind) {
  if (!zoSysValidKind(nKind)) return 0;
  return g_zoSysSeam.m_arrCounts[nKind].load(std::memory_order_relaxed);
}

// The previous context is not returned, so a caller that restores the old hook must keep its
// context itself.
ZOSYSHOOK zoSetSysHook(ZOSYSHOOK pfnHook, void* pContext) {
  std::lock_guard<std::mutex> lock(g_zoSysSeam.m_mutex);
  ZOSYSHOOK pfnOld = g_zoSysSeam.m_pfnHook;
  g_zoSysSeam.m_pfnHook = pfnHook;
  g_zoSysSeam.m_pHookContext = pContext;
  g_zoSysSeam.fnUpdateArmed();
  return pfnOld;
}

void zoFailAllocAfter(long nAfter) { g_zoAllocFailAfter.store(nAfter > 0 ? nAfter : 0, std::memory_order_release); }

BOOL zoAllocFaultPending() { return g_zoAllocFailAfter.load(std::memory_order_acquire) > 0 ? TRUE : FALSE; }

long zoAllocCount() { return g_zoAllocCount.load(std::memory_order_relaxed); }

ZOCLOCKPROC zoSetClock(ZOCLOCKPROC pfnClock) { return g_zoClock.exchange(pfnClock, std::memory_order_acq_rel); }

int zoSetFileLockWait(int nWaitMs) { return g_zoFileLockWaitMs.exchange(nWaitMs); }
