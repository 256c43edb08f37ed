// tests/support/Process.cpp — the child process of Process.h: posix_spawnp
// on POSIX, CreateProcessA on Windows; pipes drained by threads of their own
// so that a child filling one while the caller waits on the other never
// stalls.
#include "Process.h"

#include <errno.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace zotest {

namespace {

// A program path with a folder in it, made absolute: POSIX would take it
// from the child's working folder, Windows from the caller's.
std::string sfnProgram(const std::string& strProgram) {
  if (strProgram.find('/') == std::string::npos && strProgram.find('\\') == std::string::npos) return strProgram;
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(strProgram, ec);
  return ec ? strProgram : path.string();
}

// The caller's environment ("NAME=value" each) with arrEnv set over it.
std::vector<std::string> sfnEnvironment(const std::vector<std::string>& arrOwn,
                                        const std::vector<std::pair<std::string, std::string>>& arrEnv) {
  std::vector<std::string> arrOut;
  for (const std::string& str : arrOwn) {
    const size_t nEq = str.find('=', 1);  // Windows keeps "=C:=C:\\..." entries
    const std::string strName = str.substr(0, nEq);
    bool bReplaced = false;
    for (const auto& pair : arrEnv) {
#ifdef _WIN32
      bReplaced = bReplaced || _stricmp(pair.first.c_str(), strName.c_str()) == 0;  // names ignore case there
#else
      bReplaced = bReplaced || pair.first == strName;
#endif
    }
    if (!bReplaced) arrOut.push_back(str);
  }
  for (const auto& pair : arrEnv) arrOut.push_back(pair.first + "=" + pair.second);
  return arrOut;
}

}  // namespace

std::string WindowsCommandLine(const std::vector<std::string>& arrArgs) {
  std::string strLine;
  for (size_t i = 0; i < arrArgs.size(); i++) {
    const std::string& strArg = arrArgs[i];
    if (i > 0) strLine += ' ';
    if (i == 0) {
      // The program's name is read up to the next quote, without escapes
      // (no Windows file name holds a quote).
      strLine += '"' + strArg + '"';
      continue;
    }
    if (!strArg.empty() && strArg.find_first_of(" \t\n\v\"") == std::string::npos) {
      strLine += strArg;
      continue;
    }
    // Inside quotes, backslashes are plain except before a quote: there 2n
    // of them give n, and 2n+1 give n and the quote itself.
    strLine += '"';
    size_t nBackslashes = 0;
    for (char ch : strArg) {
      if (ch == '\\') {
        nBackslashes++;
        continue;
      }
      strLine.append(ch == '"' ? 2 * nBackslashes + 1 : nBackslashes, '\\');
      strLine += ch;
      nBackslashes = 0;
    }
    strLine.append(2 * nBackslashes, '\\');  // before the closing quote
    strLine += '"';
  }
  return strLine;
}

#ifdef _WIN32

namespace {

// The status of a child killed at its limit or by Kill(), as on POSIX:
// 128 + SIGKILL.
const UINT nKilledStatus = 137;

// Handles made inheritable for one child are inheritable only while it is
// being made, so a child started by another thread does not take them too.
std::mutex s_mutexSpawn;

std::string sfnWin32Error(const char* pszCall) {
  char sz[512] = "";
  const DWORD dw = GetLastError();
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dw, 0, sz, sizeof sz, nullptr);
  return std::string(pszCall) + " failed (" + std::to_string(dw) + "): " + sz;
}

void sfnClose(HANDLE& h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = nullptr;
}

}  // namespace

struct CProcess::SState {
  HANDLE hProcess = nullptr;
  DWORD dwId = 0;
  HANDLE hIn = nullptr;  // our end of its standard input
  std::thread threadOut, threadErr;
  SProcessResult result;
  bool bStarted = false;
};

namespace {

// The child's end of one standard stream; hOurs is our end of a pipe.
bool sfnChildEnd(EStream e, const std::string& strFile, HANDLE hCaller, HANDLE& hChild, HANDLE& hOurs,
                 std::string& strError) {
  switch (e) {
    case EStream::Capture:
      if (!CreatePipe(&hOurs, &hChild, nullptr, 0)) return strError = sfnWin32Error("CreatePipe"), false;
      return true;
    case EStream::Null:
    case EStream::File:
      hChild = CreateFileA(e == EStream::Null ? "NUL" : strFile.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (hChild == INVALID_HANDLE_VALUE) return hChild = nullptr, strError = sfnWin32Error("CreateFileA"), false;
      return true;
    case EStream::Closed:
      hChild = nullptr;
      return true;
    case EStream::Inherit:
      if (hCaller != nullptr && hCaller != INVALID_HANDLE_VALUE &&
          !DuplicateHandle(GetCurrentProcess(), hCaller, GetCurrentProcess(), &hChild, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return strError = sfnWin32Error("DuplicateHandle"), false;
      return true;
  }
  return false;
}

std::thread sfnDrain(HANDLE h, std::string& str) {
  return std::thread([h, &str] {
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) str.append(buf, n);
    CloseHandle(h);
  });
}

}  // namespace

bool CProcess::Start(const SLaunch& launch) {
  SState& s = *m_p;
  if (launch.arrArgs.empty()) return s.result.strErr = "no program to start", false;
  std::vector<std::string> arrArgs = launch.arrArgs;
  arrArgs[0] = sfnProgram(arrArgs[0]);
  std::string strLine = WindowsCommandLine(arrArgs);

  std::vector<std::string> arrOwn;
  if (char* pszBlock = GetEnvironmentStringsA()) {
    for (const char* psz = pszBlock; *psz; psz += strlen(psz) + 1) arrOwn.push_back(psz);
    FreeEnvironmentStringsA(pszBlock);
  }
  std::string strBlock;
  for (const std::string& str : sfnEnvironment(arrOwn, launch.arrEnv)) strBlock += str + '\0';
  strBlock += '\0';

  HANDLE hInChild = nullptr, hOutChild = nullptr, hErrChild = nullptr, hOutOurs = nullptr, hErrOurs = nullptr;
  std::string strError;
  bool bOk = CreatePipe(&hInChild, &s.hIn, nullptr, 0) || (strError = sfnWin32Error("CreatePipe"), false);
  bOk = bOk &&
        sfnChildEnd(launch.eOut, launch.strOutFile, GetStdHandle(STD_OUTPUT_HANDLE), hOutChild, hOutOurs, strError);
  bOk =
      bOk && sfnChildEnd(launch.eErr, launch.strErrFile, GetStdHandle(STD_ERROR_HANDLE), hErrChild, hErrOurs, strError);
  if (bOk) {
    std::lock_guard<std::mutex> lock(s_mutexSpawn);
    HANDLE ah[3];
    DWORD nHandles = 0;
    for (HANDLE h : {hInChild, hOutChild, hErrChild})
      if (h != nullptr) {
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        ah[nHandles++] = h;
      }
    // Only these handles go to the child, whatever else is inheritable.
    SIZE_T nSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &nSize);
    std::vector<char> attributes(nSize);
    auto pList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    bool bList = InitializeProcThreadAttributeList(pList, 1, 0, &nSize) &&
                 UpdateProcThreadAttribute(pList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, ah, nHandles * sizeof(HANDLE),
                                           nullptr, nullptr);
    STARTUPINFOEXA si;
    ZeroMemory(&si, sizeof si);
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = hInChild;
    si.StartupInfo.hStdOutput = hOutChild;
    si.StartupInfo.hStdError = hErrChild;
    si.lpAttributeList = bList ? pList : nullptr;
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    // No console of its own: a console made for it would stand in for a
    // stream given as closed.
    bOk = CreateProcessA(nullptr, &strLine[0], nullptr, nullptr, TRUE,
                         (bList ? EXTENDED_STARTUPINFO_PRESENT : 0) | DETACHED_PROCESS, &strBlock[0],
                         launch.strDir.empty() ? nullptr : launch.strDir.c_str(), &si.StartupInfo, &pi);
    if (!bOk) strError = sfnWin32Error("CreateProcessA") + " for " + strLine;
    if (bList) DeleteProcThreadAttributeList(pList);
    if (bOk) {
      CloseHandle(pi.hThread);
      s.hProcess = pi.hProcess;
      s.dwId = pi.dwProcessId;
    }
  }
  sfnClose(hInChild);
  sfnClose(hOutChild);
  sfnClose(hErrChild);
  if (!bOk) {
    sfnClose(hOutOurs);
    sfnClose(hErrOurs);
    sfnClose(s.hIn);
    s.result.strErr = strError;
    return false;
  }
  if (hOutOurs != nullptr) s.threadOut = sfnDrain(hOutOurs, s.result.strOut);
  if (hErrOurs != nullptr) s.threadErr = sfnDrain(hErrOurs, s.result.strErr);
  s.bStarted = true;
  return true;
}

bool CProcess::Write(const std::string& str) {
  SState& s = *m_p;
  for (size_t n = 0; n < str.size();) {
    DWORD nWritten = 0;
    if (s.hIn == nullptr || !WriteFile(s.hIn, str.data() + n, static_cast<DWORD>(str.size() - n), &nWritten, nullptr))
      return false;
    n += nWritten;
  }
  return true;
}

void CProcess::CloseInput() { sfnClose(m_p->hIn); }

void CProcess::Kill() {
  if (m_p->hProcess != nullptr) TerminateProcess(m_p->hProcess, nKilledStatus);
}

long CProcess::Id() const { return m_p->hProcess != nullptr ? static_cast<long>(m_p->dwId) : -1; }

SProcessResult CProcess::Wait(int nLimitMs) {
  SState& s = *m_p;
  if (!s.bStarted) return s.result;
  if (WaitForSingleObject(s.hProcess, nLimitMs > 0 ? static_cast<DWORD>(nLimitMs) : INFINITE) == WAIT_TIMEOUT) {
    TerminateProcess(s.hProcess, nKilledStatus);
    WaitForSingleObject(s.hProcess, INFINITE);
    s.result.bTimedOut = true;
  }
  DWORD dwCode = 0;
  GetExitCodeProcess(s.hProcess, &dwCode);
  s.result.nStatus = static_cast<int>(dwCode);
  sfnClose(s.hProcess);
  if (s.threadOut.joinable()) s.threadOut.join();
  if (s.threadErr.joinable()) s.threadErr.join();
  s.bStarted = false;
  return s.result;
}

#else  // POSIX

struct CProcess::SState {
  pid_t pid = -1;
  int fdIn = -1;  // our end of its standard input
  std::thread threadOut, threadErr;
  SProcessResult result;
  bool bStarted = false;
};

namespace {

void sfnClose(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Sets up the child's descriptor fd; afd is a pipe made for it.
bool sfnChildEnd(posix_spawn_file_actions_t& actions, int fd, EStream e, const std::string& strFile, int afd[2],
                 std::string& strError) {
  switch (e) {
    case EStream::Capture:
      if (pipe2(afd, O_CLOEXEC) != 0) return strError = std::string("pipe: ") + strerror(errno), false;
      return posix_spawn_file_actions_adddup2(&actions, afd[1], fd) == 0;
    case EStream::Null:
      return posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0) == 0;
    case EStream::File:
      return posix_spawn_file_actions_addopen(&actions, fd, strFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) == 0;
    case EStream::Closed:
      return posix_spawn_file_actions_addclose(&actions, fd) == 0;
    case EStream::Inherit:
      return true;
  }
  return false;
}

std::thread sfnDrain(int fd, std::string& str) {
  return std::thread([fd, &str] {
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) str.append(buf, static_cast<size_t>(n));
    close(fd);
  });
}

}  // namespace

bool CProcess::Start(const SLaunch& launch) {
  SState& s = *m_p;
  if (launch.arrArgs.empty()) return s.result.strErr = "no program to start", false;
  std::vector<std::string> arrArgs = launch.arrArgs;
  arrArgs[0] = sfnProgram(arrArgs[0]);
  std::vector<char*> arrArgv;
  for (std::string& str : arrArgs) arrArgv.push_back(&str[0]);
  arrArgv.push_back(nullptr);
  std::vector<std::string> arrOwn;
  for (char** pp = environ; *pp != nullptr; pp++) arrOwn.push_back(*pp);
  std::vector<std::string> arrEnv = sfnEnvironment(arrOwn, launch.arrEnv);
  std::vector<char*> arrEnvp;
  for (std::string& str : arrEnv) arrEnvp.push_back(&str[0]);
  arrEnvp.push_back(nullptr);

  int afdIn[2] = {-1, -1}, afdOut[2] = {-1, -1}, afdErr[2] = {-1, -1};
  std::string strError;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The files named for output are the caller's paths: opened before the
  // child moves to its folder.
  bool bOk = pipe2(afdIn, O_CLOEXEC) == 0 || (strError = std::string("pipe: ") + strerror(errno), false);
  bOk = bOk && posix_spawn_file_actions_adddup2(&actions, afdIn[0], 0) == 0;
  bOk = bOk && sfnChildEnd(actions, 1, launch.eOut, launch.strOutFile, afdOut, strError);
  bOk = bOk && sfnChildEnd(actions, 2, launch.eErr, launch.strErrFile, afdErr, strError);
  if (bOk && !launch.strDir.empty()) bOk = posix_spawn_file_actions_addchdir_np(&actions, launch.strDir.c_str()) == 0;
  // The child starts with no signal blocked or ignored, whatever the
  // calling thread has.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t setNone, setDefault;
  sigemptyset(&setNone);
  sigemptyset(&setDefault);
  for (int nSignal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&setDefault, nSignal);
  posix_spawnattr_setsigmask(&attr, &setNone);
  posix_spawnattr_setsigdefault(&attr, &setDefault);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (bOk) {
    const int nError = posix_spawnp(&s.pid, arrArgv[0], &actions, &attr, arrArgv.data(), arrEnvp.data());
    if (nError != 0) {
      bOk = false;
      s.pid = -1;
      strError = "could not start " + arrArgs[0] + ": " + strerror(nError);
    }
  } else if (strError.empty()) {
    strError = "could not set up the child's streams";
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  sfnClose(afdIn[0]);
  sfnClose(afdOut[1]);
  sfnClose(afdErr[1]);
  s.fdIn = afdIn[1];
  if (!bOk) {
    sfnClose(afdOut[0]);
    sfnClose(afdErr[0]);
    sfnClose(s.fdIn);
    s.result.strErr = strError;
    return false;
  }
  if (afdOut[0] >= 0) s.threadOut = sfnDrain(afdOut[0], s.result.strOut);
  if (afdErr[0] >= 0) s.threadErr = sfnDrain(afdErr[0], s.result.strErr);
  s.bStarted = true;
  return true;
}

bool CProcess::Write(const std::string& str) {
  SState& s = *m_p;
  // A child that no longer reads makes the write fail with EPIPE; the
  // SIGPIPE it raises is held on this thread instead of ending the caller.
  sigset_t setPipe, setOld;
  sigemptyset(&setPipe);
  sigaddset(&setPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &setPipe, &setOld);
  bool bOk = s.fdIn >= 0;
  for (size_t n = 0; bOk && n < str.size();) {
    const ssize_t nWritten = write(s.fdIn, str.data() + n, str.size() - n);
    if (nWritten > 0)
      n += static_cast<size_t>(nWritten);
    else if (nWritten < 0 && errno != EINTR)
      bOk = false;
  }
  if (!bOk) {
    // Takes back the SIGPIPE the failed write raised, if it did.
    const struct timespec tsNow = {0, 0};
    sigtimedwait(&setPipe, nullptr, &tsNow);
  }
  pthread_sigmask(SIG_SETMASK, &setOld, nullptr);
  return bOk;
}

void CProcess::CloseInput() { sfnClose(m_p->fdIn); }

void CProcess::Kill() {
  if (m_p->pid > 0) kill(m_p->pid, SIGKILL);
}

long CProcess::Id() const { return m_p->pid; }

SProcessResult CProcess::Wait(int nLimitMs) {
  SState& s = *m_p;
  if (!s.bStarted) return s.result;
  int nWait = 0;
  if (nLimitMs <= 0) {
    while (waitpid(s.pid, &nWait, 0) < 0 && errno == EINTR) {
    }
  } else {
    // A thread of its own waits, so the limit needs no polling.
    std::mutex mutex;
    std::condition_variable cv;
    bool bDone = false;
    std::thread threadWait([&] {
      int n = 0;
      while (waitpid(s.pid, &n, 0) < 0 && errno == EINTR) {
      }
      std::lock_guard<std::mutex> lock(mutex);
      nWait = n;
      bDone = true;
      cv.notify_one();
    });
    {
      std::unique_lock<std::mutex> lock(mutex);
      if (!cv.wait_for(lock, std::chrono::milliseconds(nLimitMs), [&] { return bDone; })) {
        kill(s.pid, SIGKILL);
        s.result.bTimedOut = true;
      }
    }
    threadWait.join();
  }
  s.result.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : WIFSIGNALED(nWait) ? 128 + WTERMSIG(nWait) : -1;
  s.pid = -1;
  if (s.threadOut.joinable()) s.threadOut.join();
  if (s.threadErr.joinable()) s.threadErr.join();
  s.bStarted = false;
  return s.result;
}

#endif

CProcess::CProcess() : m_p(new SState) {}

CProcess::~CProcess() {
  if (m_p->bStarted) {
    Kill();
    Wait();
  }
  CloseInput();
}

SProcessResult RunProcess(const SLaunch& launch, const std::string& strInput, int nLimitMs) {
  CProcess process;
  if (!process.Start(launch)) return process.Wait();
  // Fed from a thread of its own, so that a child that reads nothing (or
  // hangs) still meets its time limit.
  std::thread threadIn;
  if (strInput.empty())
    process.CloseInput();
  else
    threadIn = std::thread([&] {
      process.Write(strInput);
      process.CloseInput();
    });
  SProcessResult result = process.Wait(nLimitMs);
  if (threadIn.joinable()) threadIn.join();
  return result;
}

}  // namespace zotest
