// store/UndefDataFile.cpp — the store's data-file layout: the load and
// save procedures of CzoUndefData.
//
// Section "m" holds the four counts ("i_c", "s_c", "ia_c", "sa_c"); sections
// "i_v", "s_v", "ia_v" and "sa_v" hold each kind's entries by position: "n%d"
// the name, "v%d" the value, "c%d" a list's element count, "iv_%s_%d" and
// "sv_%s_%d" a list's elements by the list's name and the element's position.
// Every value goes through the profile access layer, to an INI file (no
// container) or to a container of the storage library.
//
// A load reads one consistent state of the file: the INI back end reads
// inside one profile batch, the container back end through one read open. A
// save is all-or-nothing: one profile batch or one write open, whose Commit
// decides the result; a save broken off before it changes nothing on disk.
#include "StdAfx.h"

#include <limits.h>
#include <string.h>

#include "ProfileAccess.h"
#include "UndefItem.h"
#include "zoBuildFolders.h"
#include "zoSSFile.h"
#include "zoUndefData.h"

namespace {

// What every read of one load needs.
struct CLoadRun {
  const CString* m_pstrFile;  // the data file
  ISSFile* m_pFile;           // the open container, or NULL for the INI back end
  int64_t m_nBudget;          // counts still allowed: the file's size less every count taken
  CString m_strKey;           // the current key, formatted in place
  CString m_strEmpty;         // the default of every string read
};

// What every write of one save needs.
struct CSaveRun {
  const CString* m_pstrFile;  // the data file
  ISSFile* m_pFile;           // the open container, or NULL for the INI back end
  CString m_strKey;           // the current key, formatted in place
};

// Sets strKey to pszPrefix, then the first nName bytes of pchName and an
// underscore when pchName is not NULL, then nIndex in decimal: the keys
// "n%d", "v%d", "c%d" and the element keys "iv_%s_%d", "sv_%s_%d", made in
// the key's own buffer, which keeps its room from one key to the next.
void sfnMakeKey(CString& strKey, LPCTSTR pszPrefix, LPCTSTR pchName, size_t nName, int nIndex) {
  char achDigits[12];  // the index's decimal digits, last digit first, and its sign
  int nDigits = 0;
  unsigned int nRest = (nIndex < 0) ? 0u - static_cast<unsigned int>(nIndex) : static_cast<unsigned int>(nIndex);
  do {
    achDigits[nDigits++] = static_cast<char>('0' + nRest % 10);
    nRest /= 10;
  } while (nRest != 0);
  if (nIndex < 0) achDigits[nDigits++] = '-';
  size_t nPrefix = strlen(pszPrefix);
  size_t nLength = nPrefix + nDigits;
  if (pchName != NULL) {
    // A key longer than a CString can hold cannot be made.
    if (nName > static_cast<size_t>(INT_MAX) - 1 - nLength) AfxThrowMemoryException();
    nLength += nName + 1;
  }
  LPTSTR pch = strKey.GetBuffer(static_cast<int>(nLength));
  memcpy(pch, pszPrefix, nPrefix);
  pch += nPrefix;
  if (pchName != NULL) {
    if (nName > 0) memcpy(pch, pchName, nName);
    pch += nName;
    *pch++ = '_';
  }
  while (nDigits > 0) *pch++ = achDigits[--nDigits];
  strKey.ReleaseBuffer(static_cast<int>(nLength));
}

// The key "<prefix><i>" of position i.
void sfnPositionKey(CString& strKey, LPCTSTR pszPrefix, int i) { sfnMakeKey(strKey, pszPrefix, NULL, 0, i); }

// The key "<prefix><list name>_<j>" of element j: the name up to its first
// zero byte, as "%s" takes it.
void sfnElementKey(CString& strKey, LPCTSTR pszPrefix, const CString& strName, int j) {
  LPCTSTR pszName = strName;
  sfnMakeKey(strKey, pszPrefix, pszName, strlen(pszName), j);
}

// A count or element count read from the file. No file holds more entries
// than it has bytes, so the counts of one file together may not exceed its
// size: a larger count is damage, and the load fails instead of making
// entries (or reads) without end. A count of 0 or less reads nothing.
BOOL sfnTakeCount(CLoadRun& run, int nCount) {
  if (nCount <= 0) return TRUE;
  if (nCount > run.m_nBudget) return FALSE;
  run.m_nBudget -= nCount;
  return TRUE;
}

// While it lives, the entry array's next growth takes room for nCount
// entries at once: a pass that knows its count allocates the array once,
// instead of once per step of the automatic growth. Automatic growth is
// back when it goes, however the pass ends.
class CGrowOnce {
 public:
  CGrowOnce(CPtrArray& arr, int nCount) : m_arr(arr) {
    if (nCount > 0) m_arr.SetSize(m_arr.GetSize(), nCount);
  }
  ~CGrowOnce() { m_arr.SetSize(m_arr.GetSize(), 0); }
  CGrowOnce(const CGrowOnce&) = delete;
  CGrowOnce& operator=(const CGrowOnce&) = delete;

 private:
  CPtrArray& m_arr;
};

int sfnReadCount(CLoadRun& run, LPCTSTR pszKey) {
  return gfnReadInt(CString("m"), CString(pszKey), 0, *run.m_pstrFile, run.m_pFile);
}

// Int entries (kind 0), appended to arr in file order. FALSE when a pass was
// broken off or the count is damaged.
BOOL sfnLoadInts(CLoadRun& run, CPtrArray& arr) {
  int nCount = sfnReadCount(run, "i_c");
  if (!sfnTakeCount(run, nCount)) return FALSE;
  CGrowOnce grow(arr, nCount);
  const CString strSection("i_v");
  for (int i = 0; i < nCount; i++) {
    CUndefIntItem* pItem = NULL;  // the entry under construction
    try {
      // The entry is made first, so that its name and value are read
      // straight into it: the text of each is allocated once.
      pItem = new CUndefIntItem(run.m_strEmpty, 0);
      sfnPositionKey(run.m_strKey, "n", i);
      gfnReadStringInto(strSection, run.m_strKey, run.m_strEmpty, *run.m_pstrFile, run.m_pFile, pItem->fnGetName());
      sfnPositionKey(run.m_strKey, "v", i);
      pItem->fnGetValue() = gfnReadInt(strSection, run.m_strKey, 0, *run.m_pstrFile, run.m_pFile);
      arr.Add(static_cast<CUndefItem*>(pItem));
    } catch (CException* e) {
      e->Delete();
      delete pItem;
      return FALSE;
    }
  }
  return TRUE;
}

// String entries (kind 1).
BOOL sfnLoadStrings(CLoadRun& run, CPtrArray& arr) {
  int nCount = sfnReadCount(run, "s_c");
  if (!sfnTakeCount(run, nCount)) return FALSE;
  CGrowOnce grow(arr, nCount);
  const CString strSection("s_v");
  for (int i = 0; i < nCount; i++) {
    CUndefStringItem* pItem = NULL;
    try {
      pItem = new CUndefStringItem(run.m_strEmpty, run.m_strEmpty);
      sfnPositionKey(run.m_strKey, "n", i);
      gfnReadStringInto(strSection, run.m_strKey, run.m_strEmpty, *run.m_pstrFile, run.m_pFile, pItem->fnGetName());
      sfnPositionKey(run.m_strKey, "v", i);
      gfnReadStringInto(strSection, run.m_strKey, run.m_strEmpty, *run.m_pstrFile, run.m_pFile, pItem->fnGetValue());
      arr.Add(static_cast<CUndefItem*>(pItem));
    } catch (CException* e) {
      e->Delete();
      delete pItem;
      return FALSE;
    }
  }
  return TRUE;
}

// Reads element j of a list in place and appends it; FALSE when it could
// not be appended. An element left out would be lost at the next save, so
// a failed append breaks the pass off like any other failure.
BOOL sfnLoadElement(CLoadRun& run, const CString& strSection, CUndefIntArrayItem* pItem, int /*j*/) {
  return pItem->fnAdd(gfnReadInt(strSection, run.m_strKey, 0, *run.m_pstrFile, run.m_pFile)) >= 0;
}
BOOL sfnLoadElement(CLoadRun& run, const CString& strSection, CUndefStringArrayItem* pItem, int j) {
  // The element is appended empty and read in place.
  if (pItem->fnAdd(run.m_strEmpty) < 0) return FALSE;
  gfnReadStringInto(strSection, run.m_strKey, run.m_strEmpty, *run.m_pstrFile, run.m_pFile, pItem->fnElementAt(j));
  return TRUE;
}

// Lists of one kind (int lists, kind 2; string lists, kind 3): the count
// under pszCount, then each list's name, element count and elements, the
// element keys made of pszElement, the list's name and the position.
template <class TItem>
BOOL sfnLoadLists(CLoadRun& run, CPtrArray& arr, LPCTSTR pszCount, LPCTSTR pszSection, LPCTSTR pszElement) {
  int nCount = sfnReadCount(run, pszCount);
  if (!sfnTakeCount(run, nCount)) return FALSE;
  CGrowOnce grow(arr, nCount);
  const CString strSection(pszSection);
  for (int i = 0; i < nCount; i++) {
    TItem* pItem = NULL;
    try {
      pItem = new TItem(run.m_strEmpty);
      const CString& strName = pItem->fnGetName();
      sfnPositionKey(run.m_strKey, "n", i);
      gfnReadStringInto(strSection, run.m_strKey, run.m_strEmpty, *run.m_pstrFile, run.m_pFile, pItem->fnGetName());
      sfnPositionKey(run.m_strKey, "c", i);
      int nElements = gfnReadInt(strSection, run.m_strKey, 0, *run.m_pstrFile, run.m_pFile);
      if (!sfnTakeCount(run, nElements)) {
        delete pItem;
        return FALSE;
      }
      pItem->fnSetGrowBy(nElements);
      for (int j = 0; j < nElements; j++) {
        sfnElementKey(run.m_strKey, pszElement, strName, j);
        if (!sfnLoadElement(run, strSection, pItem, j)) {
          delete pItem;
          return FALSE;
        }
      }
      pItem->fnSetGrowBy(0);
      arr.Add(static_cast<CUndefItem*>(pItem));
    } catch (CException* e) {
      e->Delete();
      delete pItem;
      return FALSE;
    }
  }
  return TRUE;
}

// Every kind, in the order of the kind numbers.
BOOL sfnLoadAll(CLoadRun& run, CPtrArray* arrEntries) {
  return sfnLoadInts(run, arrEntries[0]) && sfnLoadStrings(run, arrEntries[1]) &&
         sfnLoadLists<CUndefIntArrayItem>(run, arrEntries[2], "ia_c", "ia_v", "iv_") &&
         sfnLoadLists<CUndefStringArrayItem>(run, arrEntries[3], "sa_c", "sa_v", "sv_");
}

// The bytes an INI read trims from both ends of a value.
inline BOOL sfnIsIniBlank(char ch) { return ch == ' ' || ch == '\t' || (ch >= 0x0A && ch <= 0x0D) || ch == 0x1A; }

// TRUE when an INI read would not give strText back as it stands: a blank
// at either end (reads trim them) or one pair of matching quotes around it
// (reads drop them). Only a hand-edited file can give the store such a text;
// the setters of the INI back end refuse it.
BOOL sfnIniReadAlters(const CString& strText) {
  int nLength = strText.GetLength();
  if (nLength == 0) return FALSE;
  char chFirst = strText[0], chLast = strText[nLength - 1];
  if (sfnIsIniBlank(chFirst) || sfnIsIniBlank(chLast)) return TRUE;
  return nLength >= 2 && (chFirst == '"' || chFirst == '\'') && chLast == chFirst;
}

// Writes one text of the store. In an INI file, a text that a read would
// alter is written inside one more pair of double quotes, which the read
// drops again, so that a load followed by a save keeps every text exactly.
void sfnWriteText(CSaveRun& run, const CString& strSection, const CString& strText) {
  if (run.m_pFile == NULL && sfnIniReadAlters(strText)) {
    gfnWriteString(strSection, run.m_strKey, "\"" + strText + "\"", *run.m_pstrFile, NULL);
    return;
  }
  gfnWriteString(strSection, run.m_strKey, strText, *run.m_pstrFile, run.m_pFile);
}

void sfnWriteCount(CSaveRun& run, LPCTSTR pszKey, int nCount) {
  gfnWriteInt(CString("m"), CString(pszKey), nCount, *run.m_pstrFile, run.m_pFile);
}

// Int entries (kind 0): the count, then each entry in one guarded pass.
BOOL sfnSaveInts(CSaveRun& run, CPtrArray& arr) {
  sfnWriteCount(run, "i_c", arr.GetSize());
  const CString strSection("i_v");
  for (int i = 0; i < arr.GetSize(); i++) {
    try {
      CUndefIntItem* pItem = static_cast<CUndefIntItem*>(static_cast<CUndefItem*>(arr.GetAt(i)));
      sfnPositionKey(run.m_strKey, "n", i);
      sfnWriteText(run, strSection, pItem->fnGetName());
      sfnPositionKey(run.m_strKey, "v", i);
      gfnWriteInt(strSection, run.m_strKey, pItem->fnGetValue(), *run.m_pstrFile, run.m_pFile);
    } catch (CException* e) {
      e->Delete();
      return FALSE;
    }
  }
  return TRUE;
}

// String entries (kind 1).
BOOL sfnSaveStrings(CSaveRun& run, CPtrArray& arr) {
  sfnWriteCount(run, "s_c", arr.GetSize());
  const CString strSection("s_v");
  for (int i = 0; i < arr.GetSize(); i++) {
    try {
      CUndefStringItem* pItem = static_cast<CUndefStringItem*>(static_cast<CUndefItem*>(arr.GetAt(i)));
      sfnPositionKey(run.m_strKey, "n", i);
      sfnWriteText(run, strSection, pItem->fnGetName());
      sfnPositionKey(run.m_strKey, "v", i);
      sfnWriteText(run, strSection, pItem->fnGetValue());
    } catch (CException* e) {
      e->Delete();
      return FALSE;
    }
  }
  return TRUE;
}

// Writes element j of a list.
void sfnSaveElement(CSaveRun& run, const CString& strSection, CUndefIntArrayItem* pItem, int j) {
  gfnWriteInt(strSection, run.m_strKey, pItem->fnGetAt(j), *run.m_pstrFile, run.m_pFile);
}
void sfnSaveElement(CSaveRun& run, const CString& strSection, CUndefStringArrayItem* pItem, int j) {
  sfnWriteText(run, strSection, pItem->fnElementAt(j));
}

// Lists of one kind (kinds 2 and 3): the count, then each list's name,
// element count and elements by name, in one guarded pass per list.
template <class TItem>
BOOL sfnSaveLists(CSaveRun& run, CPtrArray& arr, LPCTSTR pszCount, LPCTSTR pszSection, LPCTSTR pszElement) {
  sfnWriteCount(run, pszCount, arr.GetSize());
  const CString strSection(pszSection);
  for (int i = 0; i < arr.GetSize(); i++) {
    try {
      TItem* pItem = static_cast<TItem*>(static_cast<CUndefItem*>(arr.GetAt(i)));
      const CString& strName = pItem->fnGetName();
      sfnPositionKey(run.m_strKey, "n", i);
      sfnWriteText(run, strSection, strName);
      int nElements = pItem->fnGetSize();
      sfnPositionKey(run.m_strKey, "c", i);
      gfnWriteInt(strSection, run.m_strKey, nElements, *run.m_pstrFile, run.m_pFile);
      for (int j = 0; j < nElements; j++) {
        sfnElementKey(run.m_strKey, pszElement, strName, j);
        sfnSaveElement(run, strSection, pItem, j);
      }
    } catch (CException* e) {
      e->Delete();
      return FALSE;
    }
  }
  return TRUE;
}

BOOL sfnSaveAll(CSaveRun& run, CPtrArray* arrEntries) {
  return sfnSaveInts(run, arrEntries[0]) && sfnSaveStrings(run, arrEntries[1]) &&
         sfnSaveLists<CUndefIntArrayItem>(run, arrEntries[2], "ia_c", "ia_v", "iv_") &&
         sfnSaveLists<CUndefStringArrayItem>(run, arrEntries[3], "sa_c", "sa_v", "sv_");
}

}  // namespace

BOOL CzoUndefData::fnInternalLoad() {
  if (!m_bPendingLoad) return TRUE;
  m_bPendingLoad = FALSE;
  fnRelease();

  BOOL bResult = FALSE;
  ISSFile* pFile = NULL;
  try {
    m_strFile.Replace('*', '_');
    CLoadRun run;
    run.m_pstrFile = &m_strFile;
    run.m_pFile = NULL;
    run.m_nBudget = 0;
    if (m_bUseProfile) {
      // One batch serves every read: the file is parsed once, under its lock.
      CProfileBatch batch(m_strFile);
      if (batch.IsOpen()) {
        // A file gone since fnLoad reads as empty (size 0, every count 0).
        run.m_nBudget = static_cast<int64_t>(batch.GetFileSize());
        // A read that could not be made gave an empty text: the load fails.
        bResult = sfnLoadAll(run, m_arrEntries) && !batch.HasFailed();
      }
    } else {
      int nOpen = ssFileOpen(m_strFile, SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile);
      if (nOpen >= 0) {
        // The open has read and checked the whole file; the size of what it
        // read bounds the counts.
        run.m_pFile = pFile;
        run.m_nBudget = static_cast<int64_t>(pFile->GetFileSize());
        bResult = sfnLoadAll(run, m_arrEntries);
      } else {
        pFile = NULL;
        // A file gone since fnLoad loads as an empty store, as in the INI
        // back end; any other failure leaves the file unread.
        if (nOpen == SSFILE_E_NOTFOUND) bResult = TRUE;
      }
    }
  } catch (CException* e) {
    // Memory ran out outside a pass (a count, a section, the batch).
    e->Delete();
    bResult = FALSE;
  }
  if (pFile != NULL) pFile->Release();
  if (!bResult) {
    // The file could not be read: the store stays empty and the load stays
    // pending, so every value operation fails (and fnSave writes nothing)
    // until a load succeeds. The file is never written over.
    fnRelease();
    m_bPendingLoad = TRUE;
  }
  return bResult;
}

BOOL CzoUndefData::fnInternalSave() {
  // A store never pointed at a file has nowhere to write.
  if (m_strFile.IsEmpty()) return FALSE;
  m_strFile.Replace('*', '_');
  m_strFile.Replace('/', '\\');
  int nSlash = m_strFile.ReverseFind('\\');
  if (nSlash > 0) gfnBuildFolders(m_strFile.Left(nSlash));

  CSaveRun run;
  run.m_pstrFile = &m_strFile;
  run.m_pFile = NULL;
  if (m_bUseProfile) {
    // Every write goes into one batch, which reaches the disk only through
    // Commit: a save broken off (or a write refused) changes nothing.
    CProfileBatch batch(m_strFile);
    if (!batch.IsOpen()) return FALSE;
    if (!sfnSaveAll(run, m_arrEntries)) return FALSE;
    return batch.Commit() ? TRUE : FALSE;
  }

  ISSFile* pFile = NULL;
  if (ssFileOpen(m_strFile, SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile) < 0) return FALSE;
  run.m_pFile = pFile;
  BOOL bResult = FALSE;
  try {
    bResult = sfnSaveAll(run, m_arrEntries);
    // The writes live in memory until Commit; a broken-off save releases
    // the container without it, and the old file stays as it was.
    if (bResult) bResult = pFile->Commit() ? TRUE : FALSE;
  } catch (CException*) {
    // Outside a pass (a count, a section): released on the way out.
    pFile->Release();
    throw;
  }
  pFile->Release();
  return bResult;
}
