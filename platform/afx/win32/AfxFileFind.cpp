// platform/afx/win32/AfxFileFind.cpp — CFileFind on Windows: an exact existence
// test by GetFileAttributesExA (a name with wildcards names nothing).
#include "AfxFileFind.h"
#include "SysWin32.h"

CFileFind::CFileFind() {}

CFileFind::~CFileFind() {}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD /*dwUnused*/) {
  Close();
  if (pstrName == NULL || pstrName[0] == '\0') return FALSE;
  WIN32_FILE_ATTRIBUTE_DATA attr;
  if (!zoSysFileAttributes(pstrName, &attr)) return FALSE;
  m_strFound = pstrName;
  return TRUE;
}

void CFileFind::Close() { m_strFound.Empty(); }
