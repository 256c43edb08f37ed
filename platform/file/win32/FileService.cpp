// platform/file/win32/FileService.cpp — the file transaction on Windows: a lock
// per path, the file read whole and closed, and its replacement by
// MoveFileExA.
//
// The lock is a named mutex, one per file path (its full path with ASCII
// letters folded, hashed into the name), taken whether or not the file
// exists: Windows cannot lock a folder, and a byte-range lock on the file
// would bar other processes from reading it and would be lost with the file
// when it is replaced. A process that ends while it holds a lock releases
// it (the next waiter takes the abandoned mutex). The mutex belongs to the
// thread that took it, so a transaction is closed on the thread that opened
// it. Two paths that name the same file in different ways (a short name, a
// link, another drive letter) get different locks.
//
// The file is open only while it is read: Windows does not replace a file
// that is open, so a commit writes a temporary file beside it, flushes it
// (FlushFileBuffers), closes it and moves it over the old one with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, retried a bounded time
// while a reader still has the old one open. A crash at any instant leaves
// the old file or the new one; a failure leaves the old one and no
// temporary file. A writer killed in between leaves its temporary file
// (".<name>.<pid>.<serial>.tmp") behind; the next successful commit in that
// folder removes it, once no process of that id runs and no one has it open.
#include "FileService.h"

#include <errno.h>
#include <process.h>
#include <stdio.h>

#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include <xxhash.h>

#include "FileImpl.h"
#include "Mbcs.h"
#include "SysWin32.h"

int zoReadAll(void* hFile, size_t nHint, CFileBytes* pData) {
  return zoReadAllFrom(
      nHint, pData,
      [](void* pContext, char* p, size_t n) {
        return zoSysReadFile(pContext, p, n < (1u << 30) ? static_cast<DWORD>(n) : (1u << 30));
      },
      hFile);
}

namespace {

// Names tried at most for a temporary file.
const int kMaxTempNames = 100;
// Bytes written by one WriteFile at most.
const DWORD kMaxWrite = 1u << 30;

// Numbers the temporary files of this process.
std::atomic<unsigned long> g_nTempSerial(0);

// The path locks this process holds, by name, with the thread holding each.
std::mutex g_mutexLocks;
std::map<std::string, std::thread::id> g_mapLocks;

bool sfnIsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the last separator of strPath is (npos: none), walking by
// characters, so that a trail byte is never taken for one.
size_t sfnLastSeparator(const std::string& strPath) {
  size_t nLast = std::string::npos;
  const int nLength = static_cast<int>(strPath.size());
  for (int i = 0; i < nLength;) {
    if (sfnIsSeparator(strPath[i])) nLast = static_cast<size_t>(i);
    i += zoCharLen(strPath.data() + i, nLength - i);
  }
  return nLast;
}

// The folder of strPath, for asking whether it exists.
std::string sfnFolderOf(const std::string& strPath) {
  size_t n = sfnLastSeparator(strPath);
  if (n == std::string::npos) return ".";
  return strPath.substr(0, n == 0 ? 1 : n);
}

// The name of the lock of strPath: its full path, ASCII letters upper-cased
// and '/' as '\\', hashed. FALSE (errno set) when Windows cannot make the
// path full.
bool sfnLockName(const std::string& strPath, std::string* pstrName) {
  DWORD nNeed = GetFullPathNameA(strPath.c_str(), 0, NULL, NULL);
  if (nNeed == 0) {
    errno = zoErrnoOfWin32(GetLastError());
    return false;
  }
  std::string strFull(nNeed, '\0');
  DWORD nGot = GetFullPathNameA(strPath.c_str(), nNeed, &strFull[0], NULL);
  if (nGot == 0 || nGot >= nNeed) {
    errno = EIO;
    return false;
  }
  strFull.resize(nGot);
  const int nLength = static_cast<int>(strFull.size());
  for (int i = 0; i < nLength;) {
    int nChar = zoCharLen(strFull.data() + i, nLength - i);
    char& c = strFull[i];
    if (nChar == 1 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (nChar == 1 && c == '/') c = '\\';
    i += nChar;
  }
  XXH128_hash_t hash = XXH3_128bits(strFull.data(), strFull.size());
  char szName[64];
  snprintf(szName, sizeof szName, "Global\\zoUnData.lock.%016llx%016llx", static_cast<unsigned long long>(hash.high64),
           static_cast<unsigned long long>(hash.low64));
  *pstrName = szName;
  return true;
}

// Writes all n bytes of p to h.
bool sfnWriteAll(HANDLE h, const char* p, size_t n) {
  while (n > 0) {
    long nDone = zoSysWriteFile(h, p, n < kMaxWrite ? static_cast<DWORD>(n) : kMaxWrite);
    if (nDone <= 0) return false;
    p += nDone;
    n -= static_cast<size_t>(nDone);
  }
  return true;
}

// Takes the lock named strName for the file strTarget, waiting at most
// nWaitMs (-1: as long as it takes): ZO_FILE_OK with *phLock the mutex this
// thread now owns, or a failure result.
int sfnTakeLock(const std::string& strName, const std::string& strTarget, int nWaitMs, HANDLE* phLock) {
  {
    std::lock_guard<std::mutex> guard(g_mutexLocks);
    std::map<std::string, std::thread::id>::const_iterator it = g_mapLocks.find(strName);
    if (it != g_mapLocks.end() && it->second == std::this_thread::get_id()) {
      zoSysNoteFailure(ZO_SYS_LOCK, EDEADLK, strTarget.c_str());  // it would wait for itself
      return ZO_FILE_BUSY;
    }
  }
  HANDLE h = CreateMutexExA(NULL, strName.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
  if (h == NULL) {
    zoSysNoteFailure(ZO_SYS_LOCK, zoErrnoOfWin32(GetLastError()), strTarget.c_str());
    return ZO_FILE_IO;
  }
  if (!zoSysWaitLock(h, nWaitMs < 0 ? INFINITE : static_cast<DWORD>(nWaitMs))) {
    const int nErrno = errno;
    CloseHandle(h);
    return nErrno == EWOULDBLOCK ? ZO_FILE_BUSY : ZO_FILE_IO;
  }
  try {
    std::lock_guard<std::mutex> guard(g_mutexLocks);
    g_mapLocks[strName] = std::this_thread::get_id();
  } catch (std::bad_alloc&) {
    ReleaseMutex(h);
    CloseHandle(h);
    throw;
  }
  *phLock = h;
  return ZO_FILE_OK;
}

}  // namespace

bool zoNamesFolder(const std::string& strPath) { return sfnIsSeparator(strPath.back()); }

int zoReadFile(const char* pszPath, CFileBytes* pData, CFileStamp* /*pStamp: none here*/) {
  HANDLE h = zoSysCreateFile(pszPath, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
  if (h == INVALID_HANDLE_VALUE) {
    const int nErrno = errno;
    if (nErrno == ENOENT) return ZO_FILE_ABSENT;
    // A folder cannot be opened as a file: say so.
    WIN32_FILE_ATTRIBUTE_DATA attr;
    if (nErrno == EACCES && zoSysFileAttributes(pszPath, &attr) &&
        (attr.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      zoSysNoteFailure(ZO_SYS_STAT, EISDIR, pszPath);
      return ZO_FILE_ISDIR;
    }
    errno = nErrno;
    return zoFileErrnoResult(nErrno);
  }
  int64_t nSize = 0;
  int nResult = ZO_FILE_IO;
  try {
    if (zoSysFileSize(h, &nSize)) nResult = zoReadAll(h, static_cast<size_t>(nSize), pData);
  } catch (std::bad_alloc&) {
    zoSysCloseHandle(h);
    throw;
  }
  zoSysCloseHandle(h);
  return nResult;
}

void zoDropPathLock(void* hLock, const std::string& strName) {
  if (hLock == NULL) return;
  {
    std::lock_guard<std::mutex> guard(g_mutexLocks);
    g_mapLocks.erase(strName);
  }
  ReleaseMutex(static_cast<HANDLE>(hLock));
  CloseHandle(static_cast<HANDLE>(hLock));
}

BOOL CFileTransaction::Impl::fnJoinHost(const char* pszName) {
  std::lock_guard<std::mutex> guard(g_zoMutexShared);
  for (const CSharedLock& shared : g_zoArrShared) {
    if (shared.m_idThread != std::this_thread::get_id()) continue;
    const Impl& host = *shared.m_pHost->m_pImpl;
    if (!host.m_bLocked || host.m_strLockName != pszName) continue;
    m_pHost = shared.m_pHost;
    m_bLocked = true;
    return TRUE;
  }
  return FALSE;
}

int CFileTransaction::fnOpen(LPCSTR pszTarget, int nWaitMs) {
  Impl& s = *m_pImpl;
  std::string strName;
  if (!sfnLockName(s.m_strTarget, &strName)) {
    zoSysNoteFailure(ZO_SYS_OPEN, errno, pszTarget);
    return ZO_FILE_IO;
  }
  // The file this thread holds, sharing its lock: no lock of our own.
  if (g_zoSharedCount.load() > 0 && s.fnJoinHost(strName.c_str())) return ZO_FILE_OK;

  HANDLE hLock = NULL;
  int nResult = sfnTakeLock(strName, s.m_strTarget, nWaitMs, &hLock);
  if (nResult != ZO_FILE_OK) return nResult;
  s.m_hLock = hLock;
  s.m_strLockName.swap(strName);
  nResult = zoReadFile(pszTarget, &s.m_data);
  if (nResult == ZO_FILE_ABSENT) {
    // No file: its folder must be there for a commit to make it.
    const std::string strFolder = sfnFolderOf(s.m_strTarget);
    HANDLE hFolder = zoSysCreateFile(strFolder.c_str(), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (hFolder == INVALID_HANDLE_VALUE) return zoFileErrnoResult(errno);
    zoSysCloseHandle(hFolder);
    s.m_bLocked = true;
    return ZO_FILE_OK;
  }
  if (nResult != ZO_FILE_OK) return nResult;
  s.m_bExisted = true;
  s.m_bLocked = true;
  return ZO_FILE_OK;
}

int CFileTransaction::fnCommit(CFileBytes& dataNew) {
  Impl& s = *m_pImpl;
  // A read-only file is not replaced: asked first, since the replace itself
  // would be refused only after its retries (and Wine does not refuse it).
  if (s.m_bExisted) {
    WIN32_FILE_ATTRIBUTE_DATA attr;
    if (!zoSysFileAttributes(s.m_strTarget.c_str(), &attr)) return zoFileErrnoResult(errno);
    if ((attr.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      zoSysNoteFailure(ZO_SYS_OPEN, EACCES, s.m_strTarget.c_str());
      return ZO_FILE_ACCESS;
    }
  }
  const size_t nSep = sfnLastSeparator(s.m_strTarget);
  const std::string strPrefix = (nSep == std::string::npos ? std::string() : s.m_strTarget.substr(0, nSep + 1)) + "." +
                                s.m_strTarget.substr(nSep == std::string::npos ? 0 : nSep + 1) + ".";
  std::string strTemp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int i = 0; i < kMaxTempNames && h == INVALID_HANDLE_VALUE; ++i) {
    strTemp = strPrefix + std::to_string(static_cast<long>(_getpid())) + "." + std::to_string(++g_nTempSerial) + ".tmp";
    h = zoSysCreateFile(strTemp.c_str(), GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE && errno != EEXIST) return zoFileErrnoResult(errno);
  }
  if (h == INVALID_HANDLE_VALUE) return ZO_FILE_IO;
  bool bOk = sfnWriteAll(h, dataNew.fnData(), dataNew.m_nSize) && zoSysFlushFile(h);
  zoSysCloseHandle(h);
  if (!bOk || !zoSysMoveFile(strTemp.c_str(), s.m_strTarget.c_str())) {
    const int nErrno = errno;
    zoSysDeleteFile(strTemp.c_str());
    errno = nErrno;
    return ZO_FILE_IO;
  }
  s.m_bExisted = true;
  s.m_data.fnSwap(dataNew);
  // What writers killed before their move left beside their files goes.
  zoSweepStaleTemps(s.m_strTarget);
  return ZO_FILE_OK;
}

namespace {

// TRUE unless the process nPid has surely ended: one that cannot be opened
// for another reason than its absence (another user's) counts as running.
bool sfnProcessRuns(long nPid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(nPid));
  if (h == NULL) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool bRuns = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return bRuns;
}

}  // namespace

void zoSweepStaleTemps(const std::string& strTarget) {
  // It runs after a commit has succeeded, which nothing may turn into a
  // failure: memory that runs out ends the sweep, nothing else.
  HANDLE hFind = INVALID_HANDLE_VALUE;
  try {
    const size_t nSep = sfnLastSeparator(strTarget);
    const std::string strFolder = nSep == std::string::npos ? std::string() : strTarget.substr(0, nSep + 1);
    WIN32_FIND_DATAA data;
    hFind = zoSysFindFirstFile((strFolder + ".*.tmp").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE) return;
    const long nSelf = static_cast<long>(GetCurrentProcessId());
    do {
      // Our own temporary files are never stale; a process that runs may
      // still be writing one.
      const long nOwner = zoTempOwner(data.cFileName);
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || nOwner <= 0 || nOwner == nSelf ||
          sfnProcessRuns(nOwner))
        continue;
      // Opened alone, for its removal at the close: only when no one else
      // has it open.
      const std::string strTemp = strFolder + data.cFileName;
      HANDLE h = CreateFileA(strTemp.c_str(), DELETE, 0, NULL, OPEN_EXISTING,
                             FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    } while (FindNextFileA(hFind, &data));
  } catch (std::bad_alloc&) {
  }
  if (hFind != INVALID_HANDLE_VALUE) FindClose(hFind);
}
