// tests/support/PlatformFaults.h — the platform's two fault seams as kinds
// of a fault walk: the allocator (zoAlloc) and each kind of system call of
// the system-call seam; and the walk of an operation whose failed allocation
// must throw and change nothing.
#ifndef ZOUNDATA_TESTS_SUPPORT_PLATFORMFAULTS_H_
#define ZOUNDATA_TESTS_SUPPORT_PLATFORMFAULTS_H_

#include <errno.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "AfxException.h"
#include "FaultWalk.h"
#include "TestSeams.h"

namespace zotest {

// The platform allocator (zoAlloc): the k-th allocation throws CMemoryException*.
inline CFaultKind AllocFault() {
  return CFaultKind{"allocation", [](long k) { zoFailAllocAfter(k); }, [] { return zoAllocFaultPending() != FALSE; },
                    [] { zoFailAllocAfter(0); }};
}

// The name of a system-call kind of the seam: the call's own name
// (zoSysCallName), the folder's fsync told apart from the file's.
inline std::string SysKindName(int nKind) {
  const std::string strCall = zoSysCallName(nKind);
  if (strCall.empty()) return "system call " + std::to_string(nKind);
  return nKind == ZO_SYS_DIRSYNC ? strCall + " of a folder" : strCall;
}

// A system call of kind nKind (ZO_SYS_...) through the seam: the k-th one
// fails with nErrno, and with bForGood every later one of the kind too.
inline CFaultKind SysFault(int nKind, int nErrno = EIO, bool bForGood = false) {
  std::string strName =
      SysKindName(nKind) + " failing " + (bForGood ? "for good" : "once") + " with " + strerror(nErrno);
  return CFaultKind{strName, [=](long k) { zoFailSysCall(nKind, k, nErrno, bForGood ? TRUE : FALSE); },
                    [=] { return zoSysFaultPending(nKind) != FALSE; }, [] { zoResetSysFaults(); }};
}

// Walks the allocations of fnOp on a fresh object of type T that fnSetup
// prepares: each run that fails one must throw a CMemoryException* and leave
// fnSnap(object) as it was; fnDone checks the object after the run that
// failed none. The operation must make at least one allocation.
template <class T, class SETUP, class OP, class SNAP, class DONE>
void WalkAllocThrows(SETUP fnSetup, OP fnOp, SNAP fnSnap, DONE fnDone) {
  long nReached = WalkFaults(AllocFault(), [&](CFaultRun& run) {
    T object;
    fnSetup(object);
    auto snapBefore = fnSnap(object);
    run.Arm();
    bool bThrown = false;
    try {
      fnOp(object);
    } catch (CMemoryException* e) {
      bThrown = true;
      e->Delete();
    }
    if (!run.Disarm()) {
      EXPECT_FALSE(bThrown);
      fnDone(object);
      return;
    }
    EXPECT_TRUE(bThrown);
    EXPECT_EQ(snapBefore, fnSnap(object));
  });
  EXPECT_GT(nReached, 0) << "no allocation at all";
}

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_PLATFORMFAULTS_H_
