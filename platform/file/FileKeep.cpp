// platform/file/FileKeep.cpp — a store's keep of its data file, and the
// thread's scope that tells the batches and containers where to keep.
#include "FileKeep.h"

namespace {

// The innermost scope's keep of this thread. A plain pointer: it needs no
// destructor, so the C library allocates nothing for it.
thread_local CFileKeep* t_pKeep = NULL;

}  // namespace

CFileKept::~CFileKept() {}

void CFileKeep::Release() {
  CFileKept* pKept = m_pKept;
  m_pKept = NULL;
  delete pKept;
}

CFileKept* CFileKeep::Take(int nKind, LPCSTR pszPath) {
  if (m_pKept == NULL || m_pKept->m_nKind != nKind || pszPath == NULL || m_pKept->m_strPath != pszPath) return NULL;
  CFileKept* pKept = m_pKept;
  m_pKept = NULL;
  return pKept;
}

void CFileKeep::Put(CFileKept* pKept) {
  Release();
  m_pKept = pKept;
}

CFileKeepScope::CFileKeepScope(CFileKeep* pKeep) : m_pPrevious(t_pKeep) { t_pKeep = pKeep; }

CFileKeepScope::~CFileKeepScope() { t_pKeep = m_pPrevious; }

CFileKeep* zoFileKeepOfThread() { return t_pKeep; }
