// tools/ToolStore.cpp — CzoToolStore: the store on an arbitrary path.
#include "ToolStore.h"

CzoToolStore::CzoToolStore() { m_bAutoSave = FALSE; }

void CzoToolStore::fnOpenFile(const CString& strPath, BOOL bUseProfile) {
  fnRelease();
  m_strFile = strPath;
  m_bUseProfile = bUseProfile;
  CFileFind find;
  m_bPendingLoad = find.FindFile(m_strFile);
}

BOOL CzoToolStore::fnLoadNow() { return fnInternalLoad(); }

BOOL CzoToolStore::fnHasEntry(int nKind, const CString& strName) { return fnFindIndex(nKind, strName) >= 0; }

int CzoToolStore::fnGetCount(int nKind) { return m_arrEntries[nKind].GetSize(); }

void CzoToolStore::fnRetarget(const CString& strPath, BOOL bUseProfile) {
  m_strFile = strPath;
  m_bUseProfile = bUseProfile;
  m_bPendingLoad = FALSE;
}
