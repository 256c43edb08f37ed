// tests/support/ChildProcess.cpp — the child runner of ChildProcess.h: a
// forked child on POSIX, the test program started again with CreateProcessA
// on Windows, and the global test environment that runs a started program's
// role.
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
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "ProcessStatus.h"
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

namespace {

// The calling process's counters, or false when the platform gives none.
bool sfnSelfCounters(PROCESS_MEMORY_COUNTERS* pPmc) {
  memset(pPmc, 0, sizeof *pPmc);
  return GetProcessMemoryInfo(GetCurrentProcess(), pPmc, sizeof *pPmc) && pPmc->WorkingSetSize > 0;
}

}  // namespace

long SelfMemoryMarkKb() {
  PROCESS_MEMORY_COUNTERS pmc;
  return sfnSelfCounters(&pmc) ? static_cast<long>(pmc.WorkingSetSize / 1024) : -1;
}

long SelfPeakKb() {
  PROCESS_MEMORY_COUNTERS pmc;
  return sfnSelfCounters(&pmc) ? static_cast<long>(pmc.PeakWorkingSetSize / 1024) : -1;
}

struct CChildProcess::SState {
  HANDLE hProcess = nullptr;  // the child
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

namespace {

// This process's environment without a role of its own, and the child's
// role, as an environment block.
std::string sfnEnvironmentBlock(const char* pszRole, const ChildArgs& args, const std::string& strEvent) {
  std::string strBlock;
  if (char* pszOwn = GetEnvironmentStringsA()) {
    for (const char* psz = pszOwn; *psz != '\0'; psz += strlen(psz) + 1)
      if (_strnicmp(psz, "ZO_CHILD_", 9) != 0) strBlock.append(psz, strlen(psz) + 1);
    FreeEnvironmentStringsA(pszOwn);
  }
  for (const std::string& str :
       {std::string(kEnvRole) + "=" + pszRole, std::string(kEnvArgs) + "=" + sfnEncodeArgs(args),
        std::string(kEnvReady) + "=" + strEvent})
    strBlock.append(str.c_str(), str.size() + 1);
  return strBlock + '\0';
}

}  // namespace

// The program is started with CreateProcessA itself rather than through
// CProcess: that one gives each child a console of its own
// (CREATE_NO_WINDOW), which under Wine is a conhost process per child that
// can outlive a child that failed to start and hold the test's output open.
// Here the child shares this process's console and standard handles.
bool CChildProcess::fnStart(const char* pszRole, const ChildArgs& args, bool, const std::string& strFilter) {
  SState& s = *m_p;
  char szPath[MAX_PATH * 2];
  DWORD nPath = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
  if (nPath == 0 || nPath >= sizeof szPath) return false;
  // The ready event by a name of its own, which the child opens.
  static std::atomic<unsigned> s_nEvents(0);
  const std::string strEvent =
      "Local\\zotest.child." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(++s_nEvents);
  s.hReady = CreateEventA(nullptr, TRUE, FALSE, strEvent.c_str());
  if (s.hReady == nullptr) return false;
  std::string strLine = WindowsCommandLine({szPath, strFilter});
  std::string strBlock = sfnEnvironmentBlock(pszRole, args, strEvent);
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  ZeroMemory(&pi, sizeof pi);
  fflush(nullptr);
  // Under Wine a start among many sometimes fails at once: tried again.
  BOOL bOk = FALSE;
  for (int nTry = 0; nTry < 3 && !bOk; nTry++) {
    if (nTry > 0) Sleep(100);
    bOk = CreateProcessA(szPath, &strLine[0], nullptr, nullptr, TRUE, 0, &strBlock[0], nullptr, &si, &pi);
  }
  if (!bOk) {
    fprintf(stderr, "child process '%s' not started: CreateProcessA error %lu\n", pszRole, GetLastError());
    s.fnClose();
    return false;
  }
  CloseHandle(pi.hThread);
  s.hProcess = pi.hProcess;
  s.bRunning = true;
  return true;
}

bool CChildProcess::WaitReady(int nLimitMs) {
  SState& s = *m_p;
  if (!s.bRunning) return false;
  HANDLE arr[2] = {s.hReady, s.hProcess};
  return WaitForMultipleObjects(2, arr, FALSE, static_cast<DWORD>(nLimitMs)) == WAIT_OBJECT_0;
}

int CChildProcess::Wait(int nLimitMs) {
  SState& s = *m_p;
  if (!s.bRunning) return s.nExit;
  DWORD nCode = 0;
  if (WaitForSingleObject(s.hProcess, static_cast<DWORD>(nLimitMs)) == WAIT_TIMEOUT) {
    TerminateProcess(s.hProcess, kChildKilled);
    WaitForSingleObject(s.hProcess, INFINITE);
    s.nExit = kChildTimedOut;
  } else {
    s.nExit = GetExitCodeProcess(s.hProcess, &nCode) ? static_cast<int>(nCode) : kChildFailed;
  }
  // The counters of an ended process are read through a handle still open
  // (Wine gives none for another process: the figure stays unknown).
  PROCESS_MEMORY_COUNTERS pmc;
  memset(&pmc, 0, sizeof pmc);
  if (GetProcessMemoryInfo(s.hProcess, &pmc, sizeof pmc) && pmc.PeakWorkingSetSize > 0)
    s.nPeakKb = static_cast<long>(pmc.PeakWorkingSetSize / 1024);
  s.bRunning = false;
  s.fnClose();
  return s.nExit;
}

bool CChildProcess::Kill() {
  if (!m_p->bRunning) return false;
  return TerminateProcess(m_p->hProcess, kChildKilled) != 0;
}

#else  // POSIX

long SelfMemoryMarkKb() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  // "5" restarts the peak resident size (VmHWM) from the size now.
  if (FILE* pClear = fopen("/proc/self/clear_refs", "w")) {
    fputs("5", pClear);
    fclose(pClear);
  }
  return StatusKb("VmRSS");
}

long SelfPeakKb() { return StatusKb("VmHWM"); }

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
