// platform/file/FileTransaction.cpp — what the file transaction does the same
// way on every platform, around the platform's own lock, read and commit
// (posix/FileService.cpp, win32/FileService.cpp): its state's accessors, the
// public operations and their failure report, the path checks and the
// memory guard of an open, the read-only read, the sharing of a lock with
// the thread, the commits' handling of the bytes, and the names of the
// temporary files.
#include <errno.h>

#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "FileImpl.h"
#include "PathInternal.h"
#include "SeamState.h"
#include "SysCalls.h"

// How long a writer waits for another holder of a file's lock, in
// milliseconds: a process that hangs while it holds the lock cannot hang
// every other writer with it.
std::atomic<int> g_zoFileLockWaitMs(5000);

int zoFileLockWait() { return g_zoFileLockWaitMs.load(std::memory_order_relaxed); }

std::mutex g_zoMutexShared;
std::vector<CSharedLock> g_zoArrShared;
std::atomic<int> g_zoSharedCount(0);

int zoFileErrnoResult(int nErrno) {
  switch (nErrno) {
    case EACCES:
    case EPERM:
      return ZO_FILE_ACCESS;
    case EISDIR:
      return ZO_FILE_ISDIR;
    case ENOENT:
    case ENOTDIR:
      return ZO_FILE_NOFOLDER;
    case ENOMEM:
      return ZO_FILE_NOMEM;
    default:
      return ZO_FILE_IO;
  }
}

int zoFileReport(int nResult, CSysFailure* pFailure, const char* pszTarget) {
  if (nResult == ZO_FILE_OK) {
    if (pFailure != NULL) zoSysSetFailure(pFailure, ZO_SYS_NONE, 0, NULL);
    zoSysReport(ZO_SYS_NONE, 0, NULL);  // the thread's last operation succeeded
    return nResult;
  }
  // The call that failed last in this operation; a failure that no call
  // reported stands for itself, with the errno its result means.
  const CSysFailure* pCall = zoSysLastFailure();
  int nKind = -1, nErrno = EIO;
  const char* pszPath = "";
  if (pCall != NULL) {
    nKind = pCall->m_nKind;
    nErrno = pCall->m_nErrno;
    pszPath = pCall->m_szPath;
  } else {
    switch (nResult) {
      case ZO_FILE_BUSY:
        nErrno = EWOULDBLOCK;
        break;
      case ZO_FILE_ISDIR:
        nErrno = EISDIR;
        break;
      case ZO_FILE_ACCESS:
        nErrno = EACCES;
        break;
      case ZO_FILE_NOFOLDER:
        nErrno = ENOENT;
        break;
      case ZO_FILE_NOMEM:
        nErrno = ENOMEM;
        break;
      case ZO_FILE_BADARG:
        nErrno = EINVAL;
        break;
      default:
        break;
    }
  }
  // A call on a descriptor names no path: the file's own stands in.
  if (pCall != NULL && *pszPath == '\0' && pszTarget != NULL) pszPath = pszTarget;
  if (pFailure != NULL) zoSysSetFailure(pFailure, nKind, nErrno, pszPath);
  zoSysReport(nKind, nErrno, pszPath);
  return nResult;
}

BOOL zoFileFailureGet(const CSysFailure* pFailure, const char** ppszCall, int* pnErrno, const char** ppszPath) {
  if (pFailure == NULL || pFailure->m_nKind == ZO_SYS_NONE) return FALSE;
  if (ppszCall != NULL) *ppszCall = zoSysCallName(pFailure->m_nKind);
  if (pnErrno != NULL) *pnErrno = pFailure->m_nErrno;
  if (ppszPath != NULL) *ppszPath = pFailure->m_szPath;
  return TRUE;
}

BOOL zoGetLastFileFailure(const char** ppszCall, int* pnErrno, const char** ppszPath) {
  return zoFileFailureGet(zoSysReportedFailure(), ppszCall, pnErrno, ppszPath);
}

void zoSetLastFileFailure(int nErrno, LPCSTR pszPath) {
  try {
    zoSysReport(-1, nErrno, zoPosixPath(pszPath).c_str());
  } catch (std::bad_alloc&) {
    zoSysReport(-1, nErrno, "");
  }
}

CFileTransaction::CFileTransaction() : m_pImpl(NULL) {}

CFileTransaction::~CFileTransaction() {
  Close();
  delete m_pImpl;
}

BOOL CFileTransaction::IsOpen() const { return m_pImpl != NULL && m_pImpl->m_bLocked; }

BOOL CFileTransaction::Existed() const {
  if (m_pImpl != NULL && m_pImpl->m_pHost != NULL) return m_pImpl->m_pHost->Existed();
  return m_pImpl != NULL && m_pImpl->m_bExisted;
}

const char* CFileTransaction::GetData() const {
  if (m_pImpl != NULL && m_pImpl->m_pHost != NULL) return m_pImpl->m_pHost->GetData();
  return m_pImpl != NULL ? m_pImpl->m_data.fnData() : "";
}

size_t CFileTransaction::GetSize() const {
  if (m_pImpl != NULL && m_pImpl->m_pHost != NULL) return m_pImpl->m_pHost->GetSize();
  return m_pImpl != NULL ? m_pImpl->m_data.m_nSize : 0;
}

void CFileTransaction::Close() {
  if (m_pImpl == NULL) return;
  // A transaction run inside another leaves the lock to it.
  m_pImpl->m_pHost = NULL;
  if (m_pImpl->m_bShared) {
    std::lock_guard<std::mutex> guard(g_zoMutexShared);
    for (size_t i = 0; i < g_zoArrShared.size(); i++) {
      if (g_zoArrShared[i].m_pHost != this) continue;
      g_zoArrShared.erase(g_zoArrShared.begin() + static_cast<long>(i));
      g_zoSharedCount--;
      break;
    }
    m_pImpl->m_bShared = false;
  }
  m_pImpl->fnDropLock();
  m_pImpl->m_bLocked = false;
  m_pImpl->m_bExisted = false;
  m_pImpl->m_bUnchanged = false;
  m_pImpl->m_stamp = CFileStamp();
  m_pImpl->m_nMode = 0;
  m_pImpl->m_data.fnClear();
}

int CFileTransaction::Open(LPCSTR pszPath, int nWaitMs) {
  zoSysClearFailure();
  return fnReport(fnStart(pszPath, nWaitMs, true));
}

int CFileTransaction::OpenIfChanged(LPCSTR pszPath, int nWaitMs, const CFileStamp& stamp, const char* pKept,
                                    size_t nKept) {
  zoSysClearFailure();
  if (m_pImpl == NULL) {
    try {
      m_pImpl = new Impl;
    } catch (std::bad_alloc&) {
      zoSysNoteFailure(-1, ENOMEM, NULL);
      return fnReport(ZO_FILE_NOMEM);
    }
  }
  // The open finds the check in the state; Close() leaves it there.
  m_pImpl->m_pCheck = stamp.m_bValid ? &stamp : NULL;
  m_pImpl->m_pKept = pKept;
  m_pImpl->m_nKept = nKept;
  const int nResult = fnStart(pszPath, nWaitMs, true);
  m_pImpl->m_pCheck = NULL;
  // The caller's bytes stand for the file's while it holds them unchanged.
  if (!m_pImpl->m_bUnchanged) {
    m_pImpl->m_pKept = NULL;
    m_pImpl->m_nKept = 0;
  }
  return fnReport(nResult);
}

BOOL CFileTransaction::IsUnchanged() const {
  return m_pImpl != NULL && m_pImpl->m_pHost == NULL && m_pImpl->m_bUnchanged;
}

void CFileTransaction::GetStamp(CFileStamp* pStamp) const {
  if (pStamp == NULL) return;
  // Close() and every failed operation leave the stamp invalid; one run
  // inside another transaction has none of its own.
  *pStamp = (m_pImpl != NULL && m_pImpl->m_pHost == NULL) ? m_pImpl->m_stamp : CFileStamp();
}

char* CFileTransaction::TakeData(size_t* pnSize) {
  if (pnSize != NULL) *pnSize = 0;
  if (m_pImpl == NULL || m_pImpl->m_pHost != NULL || !m_pImpl->m_data.m_pData) return NULL;
  if (pnSize != NULL) *pnSize = m_pImpl->m_data.m_nSize;
  m_pImpl->m_data.m_nSize = 0;
  return m_pImpl->m_data.m_pData.release();
}

int CFileTransaction::ReadOnly(LPCSTR pszPath) {
  zoSysClearFailure();
  return fnReport(fnStart(pszPath, 0, false));
}

int CFileTransaction::fnStart(LPCSTR pszPath, int nWaitMs, bool bLock) {
  Close();
  if (pszPath == NULL || *pszPath == '\0') return ZO_FILE_BADARG;
  try {
    if (m_pImpl == NULL) m_pImpl = new Impl;
    m_pImpl->m_strTarget = zoPosixPath(pszPath);
    const char* pszTarget = m_pImpl->m_strTarget.c_str();
    if (zoNamesFolder(m_pImpl->m_strTarget)) {
      zoSysNoteFailure(ZO_SYS_STAT, EISDIR, pszTarget);
      return ZO_FILE_ISDIR;
    }
    const int nResult = bLock ? fnOpen(pszTarget, nWaitMs) : fnReadOnly(pszTarget);
    // A failed open holds nothing.
    if (nResult != ZO_FILE_OK) Close();
    return nResult;
  } catch (std::bad_alloc&) {
    Close();
    zoSysNoteFailure(-1, ENOMEM, NULL);
    return ZO_FILE_NOMEM;
  }
}

int CFileTransaction::fnReadOnly(LPCSTR pszTarget) {
  const int nResult = zoReadFile(pszTarget, &m_pImpl->m_data, &m_pImpl->m_stamp);
  if (nResult == ZO_FILE_ABSENT) return ZO_FILE_OK;
  if (nResult == ZO_FILE_OK) m_pImpl->m_bExisted = true;
  return nResult;
}

int CFileTransaction::Commit(const void* pData, size_t nSize) {
  zoSysClearFailure();
  return fnReport(fnCommitCopy(pData, nSize));
}

int CFileTransaction::CommitOwned(char*& pData, size_t nSize) {
  zoSysClearFailure();
  return fnReport(fnCommitOwned(pData, nSize));
}

int CFileTransaction::fnReport(int nResult) {
  if (m_pImpl == NULL) return zoFileReport(nResult, NULL, NULL);
  return zoFileReport(nResult, &m_pImpl->m_failure, m_pImpl->m_strTarget.c_str());
}

BOOL CFileTransaction::GetLastFailure(const char** ppszCall, int* pnErrno, const char** ppszPath) const {
  return m_pImpl != NULL && zoFileFailureGet(&m_pImpl->m_failure, ppszCall, pnErrno, ppszPath);
}

BOOL CFileTransaction::ShareWithThread() {
  if (!IsOpen() || m_pImpl->m_pHost != NULL) return FALSE;
  if (m_pImpl->m_bShared) return TRUE;
  try {
    std::lock_guard<std::mutex> guard(g_zoMutexShared);
    g_zoArrShared.push_back(CSharedLock{this, zoSysProcessId(), std::this_thread::get_id()});
    g_zoSharedCount++;
  } catch (std::bad_alloc&) {
    return FALSE;
  }
  m_pImpl->m_bShared = true;
  return TRUE;
}

int CFileTransaction::fnCommitCopy(const void* pData, size_t nSize) {
  if (!IsOpen() || (pData == NULL && nSize > 0)) return ZO_FILE_BADARG;
  if (m_pImpl->m_pHost != NULL) return m_pImpl->m_pHost->fnCommitCopy(pData, nSize);
  try {
    // Copied before the replace: once the new file is renamed into place,
    // nothing may fail any more, or a commit that reached the disk would be
    // reported as failed.
    CFileBytes dataNew;
    dataNew.fnAssign(static_cast<const char*>(pData), nSize);
    return fnCommit(dataNew);
  } catch (std::bad_alloc&) {
    zoSysNoteFailure(-1, ENOMEM, NULL);
    return ZO_FILE_NOMEM;
  }
}

int CFileTransaction::fnCommitOwned(char*& pData, size_t nSize) {
  if (!IsOpen() || (pData == NULL && nSize > 0)) return ZO_FILE_BADARG;
  if (m_pImpl->m_pHost != NULL) return m_pImpl->m_pHost->fnCommitOwned(pData, nSize);
  char* const pBytes = pData;
  const int nResult = fnCommitSwap(pData, nSize);
  // The bytes held before, which a replace that kept the new ones swapped
  // out, are nobody's.
  if (pData != pBytes) {
    delete[] pData;
    pData = NULL;
  }
  return nResult;
}

int CFileTransaction::CommitSwap(char*& pData, size_t nSize) {
  zoSysClearFailure();
  if (!IsOpen() || (pData == NULL && nSize > 0)) return fnReport(ZO_FILE_BADARG);
  // Run inside another transaction, the bytes held are that one's: they stay there.
  if (m_pImpl->m_pHost != NULL) return fnReport(m_pImpl->m_pHost->fnCommitOwned(pData, nSize));
  return fnReport(fnCommitSwap(pData, nSize));
}

int CFileTransaction::fnCommitSwap(char*& pData, size_t nSize) {
  CFileBytes dataNew;
  dataNew.m_pData.reset(pData);
  dataNew.m_nSize = nSize;
  pData = NULL;
  int nResult = ZO_FILE_NOMEM;
  try {
    nResult = fnCommit(dataNew);
  } catch (std::bad_alloc&) {
    zoSysNoteFailure(-1, ENOMEM, NULL);
    nResult = ZO_FILE_NOMEM;
  }
  // The caller's bytes when the service did not keep them; otherwise the
  // ones it held before, which the replace swapped out.
  pData = dataNew.m_pData.release();
  return nResult;
}

long zoTempOwner(const char* pszName) {
  const size_t nName = strlen(pszName);
  if (pszName[0] != '.' || nName < 9 || strcmp(pszName + nName - 4, ".tmp") != 0) return 0;
  // Back from ".tmp": the serial's digits, a dot, the pid's digits, a dot.
  size_t i = nName - 4;
  size_t nSerial = 0;
  while (i > 0 && pszName[i - 1] >= '0' && pszName[i - 1] <= '9') i--, nSerial++;
  if (nSerial == 0 || i == 0 || pszName[--i] != '.') return 0;
  const size_t nPidEnd = i;
  while (i > 0 && pszName[i - 1] >= '0' && pszName[i - 1] <= '9') i--;
  if (i == nPidEnd || nPidEnd - i > 9 || i < 2 || pszName[i - 1] != '.') return 0;
  long nPid = 0;
  for (; i < nPidEnd; i++) nPid = nPid * 10 + (pszName[i] - '0');
  return nPid;
}
