// store/zoUndefData.cpp — CzoUndefData: the entry lists, their lookups and
// the fourteen value operations. The data file's layout and the two file
// procedures are in UndefDataFile.cpp.
#include "StdAfx.h"
#include "zoUndefData.h"

#include <string.h>

#include "DataPath.h"
#include "ProfileAccess.h"
#include "UndefItem.h"
#include "UndefLayout.h"
#include "UndefPrivate.h"

namespace {

// The lists hold CUndefItem* converted to void*; these turn them back. The
// read goes through GetAt: a non-const access may count as a change of the
// list (the stand-in's arrays count them), which the name index would have
// to follow.
inline CUndefItem* sfnItemAt(const CPtrArray& arr, int nIndex) { return static_cast<CUndefItem*>(arr.GetAt(nIndex)); }

// A value as a whole: every byte must come back.
BOOL sfnIniValueOk(const CString& strValue) {
  return gfnIniCarryFault(strValue, static_cast<size_t>(strValue.GetLength())) == INI_CARRIED;
}

// A name: stored as an INI value, but only its text up to the first NUL
// matters, since names are compared up to the first NUL.
BOOL sfnIniNameOk(const CString& strName) {
  const char* psz = strName;
  return gfnIniCarryFault(psz, strlen(psz)) == INI_CARRIED;
}

}  // namespace

CzoUndefData::CzoUndefData()
    : m_bAutoSave(TRUE), m_bModified(FALSE), m_bPendingLoad(FALSE), m_bUseProfile(FALSE), m_pPrivate(NULL) {}

CzoUndefData::~CzoUndefData() {
  // A destructor must not throw: a class-library exception from the flush
  // (memory ran out while saving) is released here, and the file keeps its
  // previous contents, since a save is all-or-nothing.
  try {
    if (m_bAutoSave) fnUpdateData();
  } catch (CException* e) {
    e->Delete();
  }
  fnRelease();
}

BOOL CzoUndefData::fnLoad(const CString& strFirst, const CString& strSecond) {
  fnRelease();
  m_strFile = gfnMakeDataPath(strFirst, strSecond);
  CFileFind finder;
  if (finder.FindFile(m_strFile)) m_bPendingLoad = TRUE;
  return TRUE;
}

BOOL CzoUndefData::fnSave() {
  // Nothing has been read since fnLoad, so nothing in memory differs from
  // the file (and a file that failed to load is never written over).
  if (m_bPendingLoad) return TRUE;
  return fnInternalSave();
}

void CzoUndefData::fnUpdateData() {
  if (m_bModified && fnIsOpened()) {
    m_bModified = FALSE;
    // A failed save leaves the store modified, so the next flush (or the
    // destructor) writes it again; so does one cut short by an exception,
    // which still goes on to the caller.
    try {
      if (!fnSave()) m_bModified = TRUE;
    } catch (CException*) {
      m_bModified = TRUE;
      throw;
    }
  }
}

BOOL CzoUndefData::fnIsOpened() { return m_strFile.GetLength() > 0; }

CUndefPrivate* CzoUndefData::fnMakePrivate() {
  if (m_pPrivate == NULL) m_pPrivate = new CUndefPrivate;
  return m_pPrivate;
}

CUndefPool* CzoUndefData::fnPool() { return &fnMakePrivate()->m_pool; }

CUndefIndex* CzoUndefData::fnIndex() {
  try {
    return &fnMakePrivate()->m_index;
  } catch (CException* e) {
    // Without an index every look-up scans, with the same results.
    e->Delete();
    return NULL;
  }
}

int CzoUndefData::fnFindIndex(int nKind, const CString& strName) {
  if (nKind < 0 || nKind >= KIND_COUNT) return -1;
  CPtrArray& arr = m_arrEntries[nKind];
  const int nCount = static_cast<int>(arr.GetSize());
  const char* pszName = strName;
  size_t nLength = strlen(pszName);
  if (nCount > CUndefIndex::FEW_ENTRIES) {
    CUndefIndex* pIndex = m_pPrivate != NULL ? &m_pPrivate->m_index : fnIndex();
    int nPos = -1;
    if (pIndex != NULL && pIndex->fnFind(nKind, arr, pszName, nLength, nPos)) return nPos;
  }
  // Without the index (a list of a few entries), a scan. The index forgets
  // what the list no longer holds all the same, so that the store's own
  // next change is never taken for the only one.
  if (m_pPrivate != NULL) m_pPrivate->m_index.fnSync(nKind, arr);
  if (nCount == 0) return -1;
  // Two names are equal under _mbscmp when their bytes up to the first NUL
  // are equal. An entry name whose byte at the searched text's length is its
  // terminator, and whose bytes before it match, is exactly such a name; the
  // length and that byte reject almost every other name at once.
  for (int i = 0; i < nCount; i++) {
    const CString& strEntry = sfnItemAt(arr, i)->fnGetName();
    if (static_cast<size_t>(strEntry.GetLength()) < nLength) continue;
    const char* pszEntry = strEntry;
    if (pszEntry[nLength] != '\0') continue;
    if (memcmp(pszEntry, pszName, nLength) == 0) return i;
  }
  return -1;
}

void CzoUndefData::fnRelease() {
  // Front to back, each entry leaves its list before it is deleted; the
  // emptied list then gives its storage back. An entry in the pool is only
  // destroyed: the pool's blocks are freed together at the end.
  CUndefPool* pPool = (m_pPrivate != NULL) ? &m_pPrivate->m_pool : NULL;
  for (int nKind = 0; nKind < KIND_COUNT; nKind++) {
    CPtrArray& arr = m_arrEntries[nKind];
    for (int i = 0; i < arr.GetSize(); i++) {
      CUndefItem* pItem = sfnItemAt(arr, i);
      arr[i] = NULL;
      if (pPool != NULL && pPool->fnOwns(pItem))
        pItem->~CUndefItem();
      else
        delete pItem;
    }
    arr.RemoveAll();
  }
  delete m_pPrivate;
  m_pPrivate = NULL;
  m_bModified = FALSE;
}

void CzoUndefData::fnAppendEntry(int nKind, void* pItem) {
  try {
    m_arrEntries[nKind].Add(pItem);
  } catch (CException*) {
    // Not in its list: the entry goes, and the exception on to the caller.
    gfnDeleteItem(m_pPrivate != NULL ? &m_pPrivate->m_pool : NULL, static_cast<CUndefItem*>(pItem));
    throw;
  }
  // The index absorbs its own failures (look-ups then scan).
  if (m_pPrivate != NULL) m_pPrivate->m_index.fnAppended(nKind, m_arrEntries[nKind]);
}

void CzoUndefData::fnDeleteAt(int nKind, int nIndex) {
  CPtrArray& arr = m_arrEntries[nKind];
  CUndefItem* pItem = sfnItemAt(arr, nIndex);
  arr.RemoveAt(nIndex);
  if (m_pPrivate != NULL) {
    const char* pszName = pItem->fnGetName();
    m_pPrivate->m_index.fnRemoved(nKind, arr, nIndex, pszName, strlen(pszName));
  }
  gfnDeleteItem(m_pPrivate != NULL ? &m_pPrivate->m_pool : NULL, pItem);
}

// INI back end: a name the file cannot carry as a list name. It is stored
// as a value and is part of every element key, so besides the value rules it
// may not hold '=' nor equal, but for ASCII letter case, the name of another
// list of that kind (the INI engine matches keys without regard to case, so
// the two lists' element keys would be one).
BOOL CzoUndefData::fnIniListNameOk(int nKind, const CString& strName) {
  if (!sfnIniNameOk(strName)) return FALSE;
  const char* pszName = strName;
  if (strchr(pszName, '=') != NULL) return FALSE;
  size_t nLength = strlen(pszName);
  CPtrArray& arr = m_arrEntries[nKind];
  BOOL bFound = FALSE;
  CUndefIndex* pIndex = (arr.GetSize() > CUndefIndex::FEW_ENTRIES) ? fnIndex() : NULL;
  if (pIndex != NULL && pIndex->fnFindNoCase(nKind, arr, pszName, nLength, bFound)) return !bFound;
  for (int i = 0; i < arr.GetSize(); i++) {
    const char* pszEntry = sfnItemAt(arr, i)->fnGetName();
    if (zoMbcsEqualNoCase(pszEntry, strlen(pszEntry), pszName, nLength)) return FALSE;
  }
  return TRUE;
}

BOOL CzoUndefData::fnGetInt(const CString& strName, int& nValue) {
  if (!fnIsOpened()) return FALSE;
  if (!fnInternalLoad()) return FALSE;
  int nIndex = fnFindIndex(KIND_INT, strName);
  if (nIndex < 0) return FALSE;
  nValue = static_cast<CUndefIntItem*>(sfnItemAt(m_arrEntries[KIND_INT], nIndex))->fnGetValue();
  return TRUE;
}

BOOL CzoUndefData::fnSetInt(const CString& strName, int nValue) {
  if (!fnIsOpened()) return FALSE;
  if (!fnInternalLoad()) return FALSE;
  if (m_bUseProfile && !sfnIniNameOk(strName)) return FALSE;
  m_bModified = TRUE;
  int nIndex = fnFindIndex(KIND_INT, strName);
  if (nIndex >= 0) {
    static_cast<CUndefIntItem*>(sfnItemAt(m_arrEntries[KIND_INT], nIndex))->fnGetValue() = nValue;
    return TRUE;
  }
  try {
    fnAppendEntry(KIND_INT, static_cast<CUndefItem*>(gfnNewItem<CUndefIntItem>(fnPool(), strName, nValue)));
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CzoUndefData::fnRemoveInt(const CString& strName) { return fnRemoveEntry(KIND_INT, strName); }

BOOL CzoUndefData::fnGetString(const CString& strName, CString& strValue) {
  if (!fnIsOpened()) return FALSE;
  if (!fnInternalLoad()) return FALSE;
  int nIndex = fnFindIndex(KIND_STRING, strName);
  if (nIndex < 0) return FALSE;
  strValue = static_cast<CUndefStringItem*>(sfnItemAt(m_arrEntries[KIND_STRING], nIndex))->fnGetValue();
  return TRUE;
}

BOOL CzoUndefData::fnSetString(const CString& strName, const CString& strValue) {
  if (!fnIsOpened()) return FALSE;
  if (!fnInternalLoad()) return FALSE;
  if (m_bUseProfile && (!sfnIniNameOk(strName) || !sfnIniValueOk(strValue))) return FALSE;
  m_bModified = TRUE;
  int nIndex = fnFindIndex(KIND_STRING, strName);
  if (nIndex >= 0) {
    // CString assignment leaves the old text in place when it fails.
    static_cast<CUndefStringItem*>(sfnItemAt(m_arrEntries[KIND_STRING], nIndex))->fnGetValue() = strValue;
    return TRUE;
  }
  try {
    fnAppendEntry(KIND_STRING, static_cast<CUndefItem*>(gfnNewItem<CUndefStringItem>(fnPool(), strName, strValue)));
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

BOOL CzoUndefData::fnRemoveString(const CString& strName) { return fnRemoveEntry(KIND_STRING, strName); }

int CzoUndefData::fnGetSizeOfIntArray(const CString& strName) {
  if (!fnIsOpened()) return 0;
  if (!fnInternalLoad()) return 0;
  int nIndex = fnFindIndex(KIND_INTARRAY, strName);
  if (nIndex < 0) return 0;
  return static_cast<CUndefIntArrayItem*>(sfnItemAt(m_arrEntries[KIND_INTARRAY], nIndex))->fnGetSize();
}

BOOL CzoUndefData::fnGetIntFromArray(const CString& strName, int nIndex, int& nValue) {
  if (!fnIsOpened()) return FALSE;
  if (!fnInternalLoad()) return FALSE;
  int nEntry = fnFindIndex(KIND_INTARRAY, strName);
  if (nEntry < 0) return FALSE;
  CUndefIntArrayItem* pItem = static_cast<CUndefIntArrayItem*>(sfnItemAt(m_arrEntries[KIND_INTARRAY], nEntry));
  if (nIndex < 0 || nIndex >= pItem->fnGetSize()) return FALSE;
  nValue = pItem->fnGetAt(nIndex);
  return TRUE;
}

BOOL CzoUndefData::fnArrayAddInt(const CString& strName, int nValue) {
  if (!fnIsOpened()) return FALSE;
  if (!fnInternalLoad()) return FALSE;
  int nIndex = fnFindIndex(KIND_INTARRAY, strName);
  if (nIndex < 0 && m_bUseProfile && !fnIniListNameOk(KIND_INTARRAY, strName)) return FALSE;
  m_bModified = TRUE;
  CUndefIntArrayItem* pItem = NULL;
  if (nIndex >= 0) {
    pItem = static_cast<CUndefIntArrayItem*>(sfnItemAt(m_arrEntries[KIND_INTARRAY], nIndex));
  } else {
    try {
      pItem = gfnNewItem<CUndefIntArrayItem>(fnPool(), strName);
      fnAppendEntry(KIND_INTARRAY, static_cast<CUndefItem*>(pItem));
    } catch (CException* e) {
      e->Delete();
      return FALSE;
    }
  }
  // The element's own append absorbs a failure; reporting success then
  // would lose the element unseen, so the call fails, and a list entry it
  // created leaves the store again.
  if (pItem->fnAdd(nValue) < 0) {
    if (nIndex < 0) fnDropLast(KIND_INTARRAY);
    return FALSE;
  }
  return TRUE;
}

BOOL CzoUndefData::fnRemoveIntArray(const CString& strName) { return fnRemoveEntry(KIND_INTARRAY, strName); }

int CzoUndefData::fnGetSizeOfStringArray(const CString& strName) {
  if (!fnIsOpened()) return 0;
  if (!fnInternalLoad()) return 0;
  int nIndex = fnFindIndex(KIND_STRINGARRAY, strName);
  if (nIndex < 0) return 0;
  return static_cast<CUndefStringArrayItem*>(sfnItemAt(m_arrEntries[KIND_STRINGARRAY], nIndex))->fnGetSize();
}

BOOL CzoUndefData::fnGetStringFromArray(const CString& strName, int nIndex, CString& strValue) {
  if (!fnIsOpened()) return FALSE;
  if (!fnInternalLoad()) return FALSE;
  int nEntry = fnFindIndex(KIND_STRINGARRAY, strName);
  if (nEntry < 0) return FALSE;
  CUndefStringArrayItem* pItem = static_cast<CUndefStringArrayItem*>(sfnItemAt(m_arrEntries[KIND_STRINGARRAY], nEntry));
  if (nIndex < 0 || nIndex >= pItem->fnGetSize()) return FALSE;
  strValue = pItem->fnElementAt(nIndex);
  return TRUE;
}

BOOL CzoUndefData::fnArrayAddString(const CString& strName, const CString& strValue) {
  if (!fnIsOpened()) return FALSE;
  if (!fnInternalLoad()) return FALSE;
  int nIndex = fnFindIndex(KIND_STRINGARRAY, strName);
  if (m_bUseProfile) {
    if (!sfnIniValueOk(strValue)) return FALSE;
    if (nIndex < 0 && !fnIniListNameOk(KIND_STRINGARRAY, strName)) return FALSE;
  }
  m_bModified = TRUE;
  CUndefStringArrayItem* pItem = NULL;
  if (nIndex >= 0) {
    pItem = static_cast<CUndefStringArrayItem*>(sfnItemAt(m_arrEntries[KIND_STRINGARRAY], nIndex));
  } else {
    try {
      pItem = gfnNewItem<CUndefStringArrayItem>(fnPool(), strName);
      fnAppendEntry(KIND_STRINGARRAY, static_cast<CUndefItem*>(pItem));
    } catch (CException* e) {
      e->Delete();
      return FALSE;
    }
  }
  if (pItem->fnAdd(strValue) < 0) {
    if (nIndex < 0) fnDropLast(KIND_STRINGARRAY);
    return FALSE;
  }
  return TRUE;
}

BOOL CzoUndefData::fnRemoveStringArray(const CString& strName) { return fnRemoveEntry(KIND_STRINGARRAY, strName); }

// The four removers: the entry leaves its list, then is deleted. A missing
// name still counts as a change, so the next flush writes the file.
BOOL CzoUndefData::fnRemoveEntry(int nKind, const CString& strName) {
  if (!fnIsOpened()) return FALSE;
  if (!fnInternalLoad()) return FALSE;
  m_bModified = TRUE;
  int nIndex = fnFindIndex(nKind, strName);
  if (nIndex >= 0) fnDeleteAt(nKind, nIndex);
  return TRUE;
}

// Takes the last entry of a kind out of its list and deletes it.
void CzoUndefData::fnDropLast(int nKind) { fnDeleteAt(nKind, static_cast<int>(m_arrEntries[nKind].GetSize()) - 1); }
