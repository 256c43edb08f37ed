// platform/file/win32/FileImpl.h — the Win32 pieces under CFileTransaction
// (not installed): FileService.cpp holds the transaction's lock (a named
// mutex per path), its open, its commit and the sweep of stale temporary
// files.
#ifndef ZOUNDATA_PLATFORM_FILE_FILEIMPL_H_
#define ZOUNDATA_PLATFORM_FILE_FILEIMPL_H_

#include <string>

#include "FileInternal.h"

// Releases the path lock hLock (NULL: none) that the registry knows as
// strName, and forgets it. Never throws.
void zoDropPathLock(void* hLock, const std::string& strName);

// Reads everything from the file handle hFile into *pData, nHint (the size
// GetFileSizeEx gave) being the size expected. ZO_FILE_OK or ZO_FILE_IO.
int zoReadAll(void* hFile, size_t nHint, CFileBytes* pData);

// --- The transaction's state ---------------------------------------------------

struct CFileTransaction::Impl : CFileState {
  void* m_hLock = NULL;       // the path's lock (a mutex this thread owns), or NULL
  std::string m_strLockName;  // its name, as the registry knows it
  // Ends this transaction's use of its lock. Never throws.
  void fnDropLock() {
    zoDropPathLock(m_hLock, m_strLockName);
    m_hLock = NULL;
  }

  // Runs inside the transaction of this thread that holds the lock named
  // pszName and shares it: TRUE when there is one.
  BOOL fnJoinHost(const char* pszName);
};

#endif  // ZOUNDATA_PLATFORM_FILE_FILEIMPL_H_
