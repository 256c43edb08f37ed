// tests/support/ChildProcess.cpp — the child runner of ChildProcess.h: a
// forked child on POSIX, the test program started again through CProcess
// (Process.h) on Windows, and the global test environment that runs a
// started program's role.
#include "ChildProcess.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <psapi.h>

#include <atomic>

#include "Process.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

namespace zotest {

namespace {

// How a started program learns its role, its arguments and where to say it
// is ready.
const char kEnvRole[] = "ZO_CHILD_ROLE";
const char kEnvArgs[] = "ZO_CHILD_ARGS";
const char kEnvReady[] = "ZO_CHILD_READY";

// The arguments as one environment value (each hex, joined by ','), so that
// no byte of a path is changed on its way through the system's code page.
std::string sfnEncodeArgs(const ChildArgs& args) {
  static const char s_szHex[] = "0123456789abcdef";
  std::string str;
  for (size_t i = 0; i < args.size(); i++) {
    if (i > 0) str += ',';
    for (unsigned char ch : args[i]) {
      str += s_szHex[ch >> 4];
      str += s_szHex[ch & 15];
    }
  }
  return str;
}
ChildArgs sfnDecodeArgs(const char* psz) {
  ChildArgs args;
  if (psz == nullptr || *psz == '\0') return args;
  args.emplace_back();
  auto fnNibble = [](char ch) { return ch <= '9' ? ch - '0' : ch - 'a' + 10; };
  for (; *psz != '\0'; psz++) {
    if (*psz == ',') {
      args.emplace_back();
    } else if (psz[1] != '\0') {
      args.back() += static_cast<char>(fnNibble(psz[0]) << 4 | fnNibble(psz[1]));
      psz++;
    }
  }
  return args;
}

// The current test as the filter that selects it alone: a started program
// sets up its test environment (and so runs its role) only when it has a
// test to run.
std::string sfnCurrentTestFilter() {
  const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info();
  if (pInfo == nullptr) return "";
  return std::string("--gtest_filter=") + pInfo->test_suite_name() + "." + pInfo->name();
}

// Where this process, when it is a child, tells its parent it is ready: the
// write end of a pipe (POSIX) or an event (Windows).
#ifdef _WIN32
HANDLE s_hReady = nullptr;
#else
int s_fdReady = -1;
#endif

// Runs the named role and ends the process with its code, without the
// destructors of the test program (as a forked child ends).
[[noreturn]] void sfnRunRoleAndExit(const std::string& strRole, const ChildArgs& args) {
  auto it = ChildRoles().find(strRole);
  int nCode = kChildNoRole;
  if (it != ChildRoles().end())
    nCode = it->second(args);
  else
    fprintf(stderr, "child process: no role '%s' in this program\n", strRole.c_str());
  fflush(nullptr);
  _exit(nCode);
}

// In a program started as a child (ZO_CHILD_ROLE set), runs the role before
// any test.
class CChildRoleEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    const char* pszRole = getenv(kEnvRole);
    if (pszRole == nullptr || *pszRole == '\0') return;
    if (const char* pszReady = getenv(kEnvReady)) {
#ifdef _WIN32
      s_hReady = OpenEventA(EVENT_MODIFY_STATE, FALSE, pszReady);
#else
      s_fdReady = atoi(pszReady);
#endif
    }
    sfnRunRoleAndExit(pszRole, sfnDecodeArgs(getenv(kEnvArgs)));
  }
};
[[maybe_unused]] const bool s_bEnvironment = (testing::AddGlobalTestEnvironment(new CChildRoleEnvironment), true);

}  // namespace

void ChildReady() {
#ifdef _WIN32
  if (s_hReady != nullptr) SetEvent(s_hReady);
#else
  // The pipe stays open: its end at the child's exit tells the parent.
  char ch = 'r';
  if (s_fdReady >= 0) (void)!write(s_fdReady, &ch, 1);
  s_fdReady = -1;
#endif
}

#ifdef _WIN32

struct CChildProcess::SState {
  CProcess process;           // the program started again
  HANDLE hProcess = nullptr;  // our own handle of it: to wait with the event, to read its memory
  HANDLE hReady = nullptr;    // the event it sets when ready
  bool bRunning = false;      // started and not yet waited for
  int nExit = kChildFailed;
  long nPeakKb = -1;

  void fnClose() {
    if (hProcess != nullptr) CloseHandle(hProcess);
    if (hReady != nullptr) CloseHandle(hReady);
    hProcess = hReady = nullptr;
  }
};

bool CChildProcess::fnStart(const char* pszRole, const ChildArgs& args, bool, const std::string& strFilter) {
  SState& s = *m_p;
  char szPath[MAX_PATH * 2];
  DWORD nPath = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
  if (nPath == 0 || nPath >= sizeof szPath) return false;
  // The ready event by a name of its own: the child opens it, as only the
  // standard handles are handed down.
  static std::atomic<unsigned> s_nEvents(0);
  const std::string strEvent =
      "Local\\zotest.child." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(++s_nEvents);
  s.hReady = CreateEventA(nullptr, TRUE, FALSE, strEvent.c_str());
  if (s.hReady == nullptr) return false;
  SProcessSpec spec;
  spec.arrArgs = {szPath, strFilter};
  spec.arrEnv = {{kEnvRole, pszRole}, {kEnvArgs, sfnEncodeArgs(args)}, {kEnvReady, strEvent}};
  spec.eOut = EStream::Inherit;
  spec.eErr = EStream::Inherit;
  fflush(nullptr);
  if (!s.process.Start(spec)) {
    s.fnClose();
    return false;
  }
  s.hProcess =
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(s.process.Id()));
  s.bRunning = true;
  return true;
}

bool CChildProcess::WaitReady(int nLimitMs) {
  SState& s = *m_p;
  if (!s.bRunning || s.hProcess == nullptr) return false;
  HANDLE arr[2] = {s.hReady, s.hProcess};
  return WaitForMultipleObjects(2, arr, FALSE, static_cast<DWORD>(nLimitMs)) == WAIT_OBJECT_0;
}

int CChildProcess::Wait(int nLimitMs) {
  SState& s = *m_p;
  if (!s.bRunning) return s.nExit;
  SProcessResult result = s.process.Wait(nLimitMs > 0 ? nLimitMs : 1);
  s.nExit = result.bTimedOut ? kChildTimedOut : result.nStatus;
  PROCESS_MEMORY_COUNTERS pmc;
  memset(&pmc, 0, sizeof pmc);
  if (s.hProcess != nullptr && GetProcessMemoryInfo(s.hProcess, &pmc, sizeof pmc) && pmc.PeakWorkingSetSize > 0)
    s.nPeakKb = static_cast<long>(pmc.PeakWorkingSetSize / 1024);
  s.bRunning = false;
  s.fnClose();
  return s.nExit;
}

bool CChildProcess::Kill() {
  if (!m_p->bRunning) return false;
  m_p->process.Kill();
  return true;
}

#else  // POSIX

struct CChildProcess::SState {
  pid_t pid = -1;         // the child
  int fdReady = -1;       // the read end of its pipe: a byte when it is ready, the pipe's end when it ended
  bool bRunning = false;  // started and not yet waited for
  int nExit = kChildFailed;
  long nPeakKb = -1;

  void fnClose() {
    if (fdReady >= 0) close(fdReady);
    fdReady = -1;
  }
};

namespace {

long long sfnNowUs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

bool CChildProcess::fnStart(const char* pszRole, const ChildArgs& args, bool bFresh, const std::string& strFilter) {
  SState& s = *m_p;
  int arrPipe[2];
  if (pipe(arrPipe) != 0) return false;
  fcntl(arrPipe[0], F_SETFD, FD_CLOEXEC);  // no later child holds it
  fflush(nullptr);
  s.pid = fork();
  if (s.pid < 0) {
    close(arrPipe[0]);
    close(arrPipe[1]);
    return false;
  }
  if (s.pid == 0) {
    close(arrPipe[0]);
    if (!bFresh) {
      s_fdReady = arrPipe[1];
      sfnRunRoleAndExit(pszRole, args);
    }
    setenv(kEnvRole, pszRole, 1);
    setenv(kEnvArgs, sfnEncodeArgs(args).c_str(), 1);
    setenv(kEnvReady, std::to_string(arrPipe[1]).c_str(), 1);
    execl("/proc/self/exe", "/proc/self/exe", strFilter.c_str(), static_cast<char*>(nullptr));
    _exit(kChildNoRole);
  }
  close(arrPipe[1]);  // the child holds the only write end
  s.fdReady = arrPipe[0];
  s.bRunning = true;
  return true;
}

bool CChildProcess::WaitReady(int nLimitMs) {
  SState& s = *m_p;
  if (!s.bRunning) return false;
  struct pollfd pfd = {s.fdReady, POLLIN, 0};
  int n;
  while ((n = poll(&pfd, 1, nLimitMs)) < 0 && errno == EINTR) {
  }
  char ch = 0;
  return n == 1 && read(s.fdReady, &ch, 1) == 1;  // 0: the pipe's end, the child ended
}

int CChildProcess::Wait(int nLimitMs) {
  SState& s = *m_p;
  if (!s.bRunning) return s.nExit;
  // The child's end of the pipe closes when it ends (its only holder: a
  // role starts no process of its own), which poll sees at once; then the
  // child is reaped.
  const long long nUntilUs = sfnNowUs() + static_cast<long long>(nLimitMs) * 1000;
  bool bTimedOut = false;
  for (;;) {
    const long long nLeftUs = nUntilUs - sfnNowUs();
    if (nLeftUs <= 0) {
      bTimedOut = true;
      kill(s.pid, SIGKILL);
      break;
    }
    struct pollfd pfd = {s.fdReady, POLLIN, 0};
    int n = poll(&pfd, 1, static_cast<int>((nLeftUs + 999) / 1000));
    if (n == 0 || (n < 0 && errno == EINTR)) continue;
    char arr[16];
    if (n < 0 || read(s.fdReady, arr, sizeof arr) <= 0) break;  // the pipe's end (or no pipe to watch)
  }
  int nStatus = 0;
  struct rusage usage;
  memset(&usage, 0, sizeof usage);
  pid_t pid;
  while ((pid = wait4(s.pid, &nStatus, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (bTimedOut)
    s.nExit = kChildTimedOut;
  else if (pid != s.pid)
    s.nExit = kChildFailed;
  else if (WIFEXITED(nStatus))
    s.nExit = WEXITSTATUS(nStatus);
  else if (WIFSIGNALED(nStatus))
    s.nExit = 128 + WTERMSIG(nStatus);
  else
    s.nExit = kChildFailed;
  s.nPeakKb = usage.ru_maxrss;
  s.bRunning = false;
  s.fnClose();
  return s.nExit;
}

bool CChildProcess::Kill() {
  if (!m_p->bRunning) return false;
  return kill(m_p->pid, SIGKILL) == 0;
}

#endif  // POSIX

CChildProcess::CChildProcess() : m_p(new SState) {}
bool CChildProcess::Start(const char* pszRole, const ChildArgs& args, bool bFresh) {
  SState& s = *m_p;
  if (s.bRunning) return false;
  s.fnClose();
  s.nExit = kChildFailed;
  s.nPeakKb = -1;
  const std::string strFilter = sfnCurrentTestFilter();
  return !strFilter.empty() && fnStart(pszRole, args, bFresh, strFilter);
}
CChildProcess::~CChildProcess() {
  if (m_p != nullptr && m_p->bRunning) {
    Kill();
    Wait();
  }
  if (m_p != nullptr) m_p->fnClose();
}
CChildProcess::CChildProcess(CChildProcess&& other) noexcept : m_p(std::move(other.m_p)) {
  other.m_p.reset(new SState);
}
CChildProcess& CChildProcess::operator=(CChildProcess&& other) noexcept {
  std::swap(m_p, other.m_p);
  return *this;
}
bool CChildProcess::IsRunning() const { return m_p->bRunning; }
long CChildProcess::PeakKb() const { return m_p->nPeakKb; }

}  // namespace zotest
