// platform/base/SeamState.h — what the test seams of TestSeams.h set and the
// platform's code reads (not installed): the system-call faults and hook,
// the allocation fault, the clock, the file lock's wait.
//
// The platform's code only reads this state, on fast paths that cost one
// atomic load while nothing is armed; the functions that arm it live in
// TestSeams.cpp, outside the libraries. All of it is initialised with
// constants, so it is ready before any constructor runs.
#ifndef ZOUNDATA_PLATFORM_BASE_SEAMSTATE_H_
#define ZOUNDATA_PLATFORM_BASE_SEAMSTATE_H_

#include <atomic>
#include <mutex>

#include "SysKinds.h"

// The fault state of one kind of system call.
struct SZoSysFault {
  long m_nAfter;    // calls left until the fault fires; 0 = not armed
  int m_nErrno;     // errno the failed call reports
  BOOL m_bForGood;  // the armed fault stays on once reached
  BOOL m_bFailing;  // a for-good fault has been reached: every call fails
};

// TRUE for a kind of call of SysKinds.h.
inline BOOL zoSysValidKind(int nKind) { return nKind >= 0 && nKind < ZO_SYS_KINDS ? TRUE : FALSE; }

// The system-call seam: counts, armed faults and the hook.
struct SZoSysSeam {
  std::mutex m_mutex;                                // guards m_faults and the hook
  SZoSysFault m_faults[ZO_SYS_KINDS] = {};           // one per kind
  ZOSYSHOOK m_pfnHook = NULL;                        // the installed hook, or NULL
  void* m_pHookContext = NULL;                       // its context
  std::atomic<int> m_nArmed{0};                      // kinds armed or hooked: fast path when 0
  std::atomic<long> m_arrCounts[ZO_SYS_KINDS] = {};  // calls made, per kind

  // Recomputes the fast-path flag; m_mutex held.
  void fnUpdateArmed();
};
extern SZoSysSeam g_zoSysSeam;

extern std::atomic<long> g_zoAllocCount;      // zoAlloc calls since start-up (no locked add)
extern std::atomic<long> g_zoAllocFailAfter;  // calls left until the armed fault; 0 = none

extern std::atomic<ZOCLOCKPROC> g_zoClock;  // the test clock, or NULL for time()

extern std::atomic<int> g_zoFileLockWaitMs;  // zoFileLockWait (FileService.h)

#endif  // ZOUNDATA_PLATFORM_BASE_SEAMSTATE_H_
