// platform/FileTransaction.cpp — what the file transaction does the same
// way on every platform (FileService.cpp, FileServiceWin32.cpp): the result
// that stands for an errno, and the report of why an operation failed.
#include <errno.h>

#include <new>
#include <string>

#include "FileInternal.h"
#include "SysInternal.h"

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

int zoFileReport(int nResult, CFileFailure* pFailure, const char* pszTarget) {
  if (nResult == ZO_FILE_OK) {
    if (pFailure != NULL) pFailure->m_bFailed = false;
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
      case ZO_FILE_BUSY: nErrno = EWOULDBLOCK; break;
      case ZO_FILE_ISDIR: nErrno = EISDIR; break;
      case ZO_FILE_ACCESS: nErrno = EACCES; break;
      case ZO_FILE_NOFOLDER: nErrno = ENOENT; break;
      case ZO_FILE_NOMEM: nErrno = ENOMEM; break;
      case ZO_FILE_BADARG: nErrno = EINVAL; break;
      default: break;
    }
  }
  // A call on a descriptor names no path: the file's own stands in.
  if (pCall != NULL && *pszPath == '\0' && pszTarget != NULL) pszPath = pszTarget;
  if (pFailure != NULL) {
    pFailure->m_bFailed = true;
    pFailure->m_nFailKind = nKind;
    pFailure->m_nFailErrno = nErrno;
    try {
      pFailure->m_strFailPath = pszPath;
    } catch (std::bad_alloc&) {
      pFailure->m_strFailPath.clear();
    }
  }
  zoSysReport(nKind, nErrno, pszPath);
  return nResult;
}

BOOL zoFileFailureGet(const CFileFailure& failure, const char** ppszCall, int* pnErrno, const char** ppszPath) {
  if (!failure.m_bFailed) return FALSE;
  if (ppszCall != NULL) *ppszCall = zoSysCallName(failure.m_nFailKind);
  if (pnErrno != NULL) *pnErrno = failure.m_nFailErrno;
  if (ppszPath != NULL) *ppszPath = failure.m_strFailPath.c_str();
  return TRUE;
}

BOOL zoGetLastFileFailure(const char** ppszCall, int* pnErrno, const char** ppszPath) {
  const CSysFailure* pThread = zoSysReportedFailure();
  if (pThread == NULL || pThread->m_nKind == ZO_SYS_NONE) return FALSE;
  if (ppszCall != NULL) *ppszCall = zoSysCallName(pThread->m_nKind);
  if (pnErrno != NULL) *pnErrno = pThread->m_nErrno;
  if (ppszPath != NULL) *ppszPath = pThread->m_szPath;
  return TRUE;
}
