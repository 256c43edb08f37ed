// platform/afx/posix/AfxFileFind.cpp — CFileFind: an exact existence test by stat.
#include <sys/stat.h>

#include "AfxFileFind.h"
#include "PathMap.h"
#include "SysPosix.h"

// FindFile stats the translated path and, on success, keeps the caller's own spelling until Close
// or the next search.
CFileFind::CFileFind() {}

CFileFind::~CFileFind() {}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD /*dwUnused*/) {
  // Precedes every check, so a failed search leaves no earlier name.
  Close();
  if (pstrName == NULL || pstrName[0] == '\0') return FALSE;
  CString strPath = zoTranslatePath(pstrName);
  struct stat st;
  if (zoSysStat(strPath, &st) != 0) return FALSE;
  m_strFound = pstrName;
  return TRUE;
}

void CFileFind::Close() { m_strFound.Empty(); }
