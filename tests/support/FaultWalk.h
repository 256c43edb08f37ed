// tests/support/FaultWalk.h — fails the k-th call of one kind for k = 1, 2,
// ... until a run of the operation no longer reaches it, so every guarded
// path of the operation is taken once.
//
// A kind is anything that can fail its k-th call from now and tell whether
// that call was made: the platform's allocation and system-call seams
// (PlatformFaults.h), or a countdown of a test program's own.
// The walk hands each run a CFaultRun: the body sets up its fixture, arms the
// fault just around the operation under test, disarms it, and then checks the
// result, the folder and the bytes it expects. The walk ends after the first
// run that did not reach its failing call (that run is the operation working
// normally); a walk that never ends, a run that never arms, and a fatal
// failure in a run stop it with a failure of the test.
#ifndef ZOUNDATA_TESTS_SUPPORT_FAULTWALK_H_
#define ZOUNDATA_TESTS_SUPPORT_FAULTWALK_H_

#include <atomic>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace zotest {

// A kind of call that a walk fails, one call at a time.
struct CFaultKind {
  std::string m_strName;              // for messages: "allocation", "write failing once with EIO"
  std::function<void(long)> m_fnArm;  // makes the k-th call from now fail (1 = the next one)
  std::function<bool()> m_fnPending;  // true while the armed call has not been made
  std::function<void()> m_fnDisarm;   // no call of the kind fails any more
};

// A countdown of a test's own (an operator new of the test program, say):
// arming sets it to k, the call that takes it from 1 to 0 fails, and the
// fault is pending while it is above 0.
inline CFaultKind CountdownFault(const std::string& strName, std::atomic<long>& nCountdown) {
  return CFaultKind{strName, [&nCountdown](long k) { nCountdown = k; }, [&nCountdown] { return nCountdown.load() > 0; },
                    [&nCountdown] { nCountdown = 0; }};
}

// One run of a walk, as its body sees it.
class CFaultRun {
 public:
  CFaultRun(const CFaultKind& kind, long nCall) : m_kind(kind), m_nCall(nCall) {}
  CFaultRun(const CFaultRun&) = delete;
  CFaultRun& operator=(const CFaultRun&) = delete;
  ~CFaultRun() {
    if (m_bArmed) Disarm();
  }

  // k: the call of the kind that fails in this run.
  long Call() const { return m_nCall; }
  // "allocation 3", for messages.
  std::string Label() const { return m_kind.m_strName + ", call " + std::to_string(m_nCall); }

  // From now on, the k-th call of the kind fails.
  void Arm() {
    m_bArmed = true;
    m_bEverArmed = true;
    m_kind.m_fnArm(m_nCall);
  }
  // Disarms the fault; true when this run reached the failing call.
  bool Disarm() {
    if (m_bArmed) {
      m_bReached = !m_kind.m_fnPending();
      m_kind.m_fnDisarm();
      m_bArmed = false;
    }
    return m_bReached;
  }
  // After Disarm: the run reached the failing call (false: nothing failed).
  bool Reached() const { return m_bReached; }
  bool EverArmed() const { return m_bEverArmed; }

 private:
  const CFaultKind& m_kind;   // what fails
  long m_nCall;               // k
  bool m_bArmed = false;      // armed and not yet disarmed
  bool m_bEverArmed = false;  // Arm was called in this run
  bool m_bReached = false;    // the failing call was made
};

// Far more calls than any walk of the suites makes: a walk that gets here
// does not end.
constexpr long kFaultWalkLimit = 1000000;

// Runs fnBody for k = 1, 2, ... with a CFaultRun for the k-th call of kind,
// until a run no longer reaches its failing call. Every failure inside a run
// names the kind and k. The number of runs that reached their failing call
// (0: the operation never makes a call of the kind).
inline long WalkFaults(const CFaultKind& kind, const std::function<void(CFaultRun&)>& fnBody,
                       long nLimit = kFaultWalkLimit) {
  for (long k = 1; k <= nLimit; k++) {
    CFaultRun run(kind, k);
    {
      SCOPED_TRACE(run.Label());
      fnBody(run);
      run.Disarm();
      if (testing::Test::HasFatalFailure()) return run.Reached() ? k : k - 1;
      if (!run.EverArmed()) {
        ADD_FAILURE() << "the run never armed its fault";
        return k - 1;
      }
    }
    if (!run.Reached()) return k - 1;
  }
  ADD_FAILURE() << kind.m_strName << ": still failing calls after " << nLimit << " runs";
  return nLimit;
}

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_FAULTWALK_H_
