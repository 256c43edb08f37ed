// tests/support/ChildProcess.h — a named role of the current test program run
// in a child process, for the tests that need a second process: a kill in the
// middle of a save, two processes writing one file, a lock held by another
// process, a child whose peak memory is measured.
//
// A role is a function of text arguments that returns the child's exit code,
// defined at namespace level with ZO_CHILD_ROLE. CChildProcess starts one:
//  - POSIX: the child is forked and calls the role at once (it has the
//    parent's whole state); Start(..., true) execs the program afresh instead.
//  - Windows: the program starts itself again (CreateProcessA on its own
//    path) with the current test as its only test and the role and its
//    arguments in its environment; a global test environment runs the role
//    before any test and ends the process with its code.
// A role therefore takes what it needs from its arguments and sets up itself
// what a fresh process lacks (the lock wait, TZ). The parent waits for the
// child with a time limit, kills it (SIGKILL, TerminateProcess: both report
// kChildKilled), and reads its exit code and peak resident size. A child
// still running when its object goes is killed.
#ifndef ZOUNDATA_TESTS_SUPPORT_CHILDPROCESS_H_
#define ZOUNDATA_TESTS_SUPPORT_CHILDPROCESS_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zotest {

using ChildArgs = std::vector<std::string>;
using ChildRole = int (*)(const ChildArgs&);

// The exit code of a killed child on both platforms (128 + SIGKILL, the way
// a shell reports it); the result of a wait that ran out of time; of a child
// that could not be started or waited for.
const int kChildKilled = 137;
const int kChildTimedOut = -2;
const int kChildFailed = -1;
// A role that the child does not know (its exit code).
const int kChildNoRole = 126;
// The default limit of a wait: generous, it only keeps a hang from hanging
// the suite.
const int kChildWaitMs = 300000;

// Every role of the program, by name.
inline std::map<std::string, ChildRole>& ChildRoles() {
  static std::map<std::string, ChildRole> s_map;
  return s_map;
}
inline bool RegisterChildRole(const char* pszName, ChildRole fn) {
  ChildRoles()[pszName] = fn;
  return true;
}

// Defines a role: ZO_CHILD_ROLE(Writer) { ... args[0] ... return 0; }
#define ZO_CHILD_ROLE(name)                                                                        \
  static int name(const zotest::ChildArgs& args);                                                  \
  [[maybe_unused]] static const bool s_bChildRole_##name = zotest::RegisterChildRole(#name, name); \
  static int name([[maybe_unused]] const zotest::ChildArgs& args)

// Called by a role when it reaches the point its parent waits for (a lock
// taken, the work about to begin). Does nothing outside a child.
void ChildReady();

class CChildProcess {
 public:
  CChildProcess();
  ~CChildProcess();
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;
  CChildProcess(CChildProcess&&) noexcept;
  CChildProcess& operator=(CChildProcess&&) noexcept;

  // Starts the role in a child process with the arguments. bFresh asks for a
  // new program rather than a copy of this process (always so on Windows).
  // false when no child could be started (or one is running already).
  bool Start(const char* pszRole, const ChildArgs& args = ChildArgs(), bool bFresh = false);
  // Waits up to nLimitMs for the child to call ChildReady(). false when it
  // ended or the time ran out first.
  bool WaitReady(int nLimitMs = kChildWaitMs);
  // Waits up to nLimitMs for the child to end: its exit code (kChildKilled
  // when it was killed, 128 + the signal on POSIX), kChildTimedOut when it
  // was still running at the limit (it is killed then), kChildFailed when it
  // cannot be waited for.
  int Wait(int nLimitMs = kChildWaitMs);
  // Ends the child at once, wherever it is (SIGKILL, TerminateProcess).
  bool Kill();
  bool IsRunning() const;
  // The ended child's peak resident size in KiB, -1 when unknown.
  long PeakKb() const;

 private:
  // The platform's start, given the filter that selects the current test.
  bool fnStart(const char* pszRole, const ChildArgs& args, bool bFresh, const std::string& strFilter);
  struct SState;
  std::unique_ptr<SState> m_p;
};

// This process's own memory, for a child that measures what its work adds.
// SelfMemoryMarkKb() gives the resident KiB now, after handing the heap's
// free memory back and restarting the peak where the platform can (POSIX);
// Windows keeps the peak of the process's whole life, so a figure measured
// from there can only come out larger. SelfPeakKb() gives the peak resident
// KiB (since the mark on POSIX). Both -1 when the platform does not tell.
long SelfMemoryMarkKb();
long SelfPeakKb();

// Runs a role in a child and waits for it (up to nLimitMs): its exit code as
// Wait() gives it. pnPeakKb, when given, gets the child's peak resident size.
inline int RunChild(const char* pszRole, const ChildArgs& args = ChildArgs(), long* pnPeakKb = nullptr,
                    int nLimitMs = kChildWaitMs) {
  CChildProcess child;
  if (!child.Start(pszRole, args)) return kChildFailed;
  int nCode = child.Wait(nLimitMs);
  if (pnPeakKb != nullptr) *pnPeakKb = child.PeakKb();
  return nCode;
}

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_CHILDPROCESS_H_
