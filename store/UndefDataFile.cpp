// store/UndefDataFile.cpp — the load and save procedures of CzoUndefData:
// every entry of every kind, by position, in the layout UndefLayout.h spells
// out. Every value goes through the profile access layer, to an INI file (no
// container) or to a container of the storage library.
//
// A load reads one consistent state of the file: the INI back end reads
// inside one profile batch, the container back end through one read open. A
// save leaves no key or entry of the store's own that it did not write
// (positions beyond a count, the elements of a list removed), so a removed
// value is gone from the file; everything else the file holds is kept. A
// save is all-or-nothing: one profile batch or one write open, whose Commit
// decides the result; a save broken off before it changes nothing on disk.
// Since a save drops what no entry uses, a load that misread the file would
// make it drop what the file holds: a load fails (and the file is damaged)
// rather than read a count that is there but is no count as 0, or an INI
// value cut at a NUL byte as its text.
#include "StdAfx.h"

#include <limits.h>
#include <string.h>

#include <charconv>

#include "FileKeep.h"
#include "ProfileAccess.h"
#include "UndefItem.h"
#include "UndefLayout.h"
#include "UndefPool.h"
#include "UndefPrivate.h"
#include "zoBuildFolders.h"
#include "zoSSFile.h"
#include "zoUndefData.h"

namespace {

// What every read of one load needs.
struct CLoadRun {
  const CString* m_pstrFile;  // the data file
  ISSFile* m_pFile;           // the open container, or NULL for the INI back end
  int64_t m_nBudget;          // bytes of keys and texts still allowed (see sfnCharge)
  CString m_strKey;           // the current key, formatted in place (see sfnBeginKeys)
  int m_nKeyAt;               // bytes before the key in m_strKey: its section's, or 0
  CString m_strEmpty;         // the default of every string read
  CUndefPool* m_pPool;        // where the entries are made, and the texts read
};

// What every write of one save needs.
struct CSaveRun {
  const CString* m_pstrFile;  // the data file
  ISSFile* m_pFile;           // the open container, or NULL for the INI back end
  CString m_strKey;           // the current key, formatted in place
};

// Sets strKey to a key of the layout (gfnMakeUndefKey), made in the key's
// own buffer, which keeps its room from one key to the next, behind the
// first nAt bytes it holds (which stay).
void sfnMakeKey(CString& strKey, LPCTSTR pszPrefix, LPCTSTR pchName, size_t nName, int nIndex, int nAt = 0) {
  int nLength = 0;
  gfnMakeUndefKey(
      [&](size_t nKey) {
        // A key longer than a CString can hold cannot be made.
        if (nKey > static_cast<size_t>(INT_MAX - nAt)) AfxThrowMemoryException();
        nLength = nAt + static_cast<int>(nKey);
        return strKey.GetBuffer(nLength) + nAt;
      },
      pszPrefix, pchName, nName, nIndex);
  strKey.ReleaseBuffer(nLength);
}

// The key "<prefix><i>" of position i, behind the first nAt bytes.
void sfnPositionKey(CString& strKey, LPCTSTR pszPrefix, int i, int nAt = 0) {
  sfnMakeKey(strKey, pszPrefix, NULL, 0, i, nAt);
}

// The element keys of one list, "<prefix><list name>_<j>" for element j:
// the name up to its first zero byte, as "%s" takes it. The prefix and the
// name are written into the key once, and each element only rewrites its
// digits behind them, so a long name costs its copy once per list, not
// once per element.
class CElementKey {
 public:
  CElementKey(CString& strKey, LPCTSTR pszPrefix, const CString& strName, int nAt = 0) : m_strKey(strKey), m_nAt(nAt) {
    LPCTSTR pszName = strName;
    sfnMakeKey(m_strKey, pszPrefix, pszName, strlen(pszName), 0, nAt);
    m_nBase = m_strKey.GetLength() - 1;  // all but the digit of element 0
  }
  CElementKey(const CElementKey&) = delete;
  CElementKey& operator=(const CElementKey&) = delete;

  // Bytes of every key before its digits.
  int fnBaseLength() const { return m_nBase - m_nAt; }
  // Makes the key of element j (j >= 0) in place.
  void fnAt(int j) {
    char achDigits[12];  // j in decimal
    const int nDigits = static_cast<int>(std::to_chars(achDigits, achDigits + sizeof achDigits, j).ptr - achDigits);
    memcpy(m_strKey.GetBuffer(m_nBase + nDigits) + m_nBase, achDigits, static_cast<size_t>(nDigits));
    m_strKey.ReleaseBuffer(m_nBase + nDigits);
  }

 private:
  CString& m_strKey;  // the run's key, which holds the base between calls
  int m_nAt;          // bytes before the key in m_strKey
  int m_nBase;        // length of those, prefix, name and underscore
};

// How many times the file's size the bytes of one load's look-ups may take
// together. A file written by a save holds every key the load looks up and
// every text it reads, each once, besides the '=' and line end (or the
// lengths) of each, so its load takes less than its own size; a hand-edited
// file that lacks keys its counts call for (they read as defaults) loads as
// long as it stays within that. One share keeps the memory of the entries
// a crafted file can make within ten times its size.
const int64_t kLoadBytesPerFileByte = 1;

// The work of a load is bounded by its file: every key looked up and every
// text read is charged its bytes, and a load whose charges pass
// kLoadBytesPerFileByte times the file's size is damage: it fails at once,
// instead of making entries, element keys or copies of one text without end
// (a small file may count a million elements under a long name, or name one
// long text from many lists). FALSE when the budget is spent.
BOOL sfnCharge(CLoadRun& run, int64_t nBytes) {
  if (nBytes > run.m_nBudget) return FALSE;
  run.m_nBudget -= nBytes;
  return TRUE;
}

// A count or element count read from the file, before anything is made for
// it: each of the nCount items will be charged at least nEach bytes, so a
// count the budget cannot pay for fails at once. A count of 0 or less reads
// nothing.
BOOL sfnTakeCount(CLoadRun& run, int nCount, int64_t nEach) { return nCount <= 0 || nCount <= run.m_nBudget / nEach; }

// The fewest bytes an entry's two keys ("n0" and "v0" or "c0") are charged.
const int64_t kEntryKeysMin = 4;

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

// The count of kind nKind into nCount (0 when it is missing). FALSE when it
// is there but does not read as a count (gfnReadCount): read as 0, it would
// hide every entry of the kind, and the next save would drop them as keys
// no entry uses. The file is damaged, and the load fails.
BOOL sfnReadCount(CLoadRun& run, int nKind, int& nCount) {
  return gfnReadCount(CString(UNDEF_COUNT_SECTION), CString(UNDEF_COUNT_KEYS[nKind]), *run.m_pstrFile, run.m_pFile,
                      nCount);
}

// Starts the keys of one section's pass. In a container the run's key is
// the entry name itself, the section followed by the key, so that the
// section is written once per pass and each read hands its name on as it
// is; an INI read takes the section apart.
void sfnBeginKeys(CLoadRun& run, const CString& strSection) {
  run.m_nKeyAt = 0;
  if (run.m_pFile == NULL) return;
  run.m_strKey = strSection;
  run.m_nKeyAt = strSection.GetLength();
}

// Reads the text under the run's key into strOut, charging the key and the
// text; FALSE when the budget is spent.
BOOL sfnReadText(CLoadRun& run, const CString& strSection, CString& strOut) {
  if (!sfnCharge(run, run.m_strKey.GetLength() - run.m_nKeyAt)) return FALSE;
  if (run.m_pFile != NULL)
    gfnReadEntryStringInto(run.m_strKey, run.m_strEmpty, run.m_pFile, strOut, run.m_pPool);
  else
    gfnReadStringInto(strSection, run.m_strKey, run.m_strEmpty, *run.m_pstrFile, NULL, strOut, run.m_pPool);
  return sfnCharge(run, strOut.GetLength());
}

// Reads the int under the run's key into nOut, charging the key; FALSE
// when the budget is spent.
BOOL sfnReadNumber(CLoadRun& run, const CString& strSection, int& nOut) {
  if (!sfnCharge(run, run.m_strKey.GetLength() - run.m_nKeyAt)) return FALSE;
  nOut = run.m_pFile != NULL ? gfnReadEntryInt(run.m_strKey, 0, run.m_pFile)
                             : gfnReadInt(strSection, run.m_strKey, 0, *run.m_pstrFile, NULL);
  return TRUE;
}

// Reads the element count under the run's key into nOut, charging the key;
// FALSE when the budget is spent, or when the count is there but does not
// read as one (as for the kinds' counts: it would hide the list's elements).
BOOL sfnReadElementCount(CLoadRun& run, const CString& strSection, int& nOut) {
  if (!sfnCharge(run, run.m_strKey.GetLength() - run.m_nKeyAt)) return FALSE;
  return run.m_pFile != NULL ? gfnReadEntryCount(run.m_strKey, run.m_pFile, nOut)
                             : gfnIniReadCount(strSection, run.m_strKey, *run.m_pstrFile, nOut);
}

// The value of an int entry or of a string entry, under the run's key.
BOOL sfnReadValue(CLoadRun& run, const CString& strSection, int& nOut) { return sfnReadNumber(run, strSection, nOut); }
BOOL sfnReadValue(CLoadRun& run, const CString& strSection, CString& strOut) {
  return sfnReadText(run, strSection, strOut);
}

// Int entries (kind 0) or string entries (kind 1), appended to arr in file
// order. FALSE when a pass was broken off or the counts are damaged.
template <class TItem>
BOOL sfnLoadValues(CLoadRun& run, CPtrArray& arr, int nKind) {
  int nCount = 0;
  if (!sfnReadCount(run, nKind, nCount) || !sfnTakeCount(run, nCount, kEntryKeysMin)) return FALSE;
  CGrowOnce grow(arr, nCount);
  const CString strSection(UNDEF_SECTIONS[nKind]);
  sfnBeginKeys(run, strSection);
  for (int i = 0; i < nCount; i++) {
    TItem* pItem = NULL;  // the entry under construction
    try {
      // The entry is made first, so that its name and value are read
      // straight into it: the text of each is allocated once.
      pItem = gfnNewItem<TItem>(run.m_pPool);
      sfnPositionKey(run.m_strKey, UNDEF_NAME_KEY, i, run.m_nKeyAt);
      BOOL bOk = sfnReadText(run, strSection, pItem->fnGetName());
      sfnPositionKey(run.m_strKey, UNDEF_VALUE_KEY, i, run.m_nKeyAt);
      bOk = bOk && sfnReadValue(run, strSection, pItem->fnGetValue());
      if (!bOk) {
        gfnDeleteItem(run.m_pPool, pItem);
        return FALSE;
      }
      arr.Add(static_cast<CUndefItem*>(pItem));
    } catch (CException* e) {
      e->Delete();
      gfnDeleteItem(run.m_pPool, pItem);
      return FALSE;
    }
  }
  return TRUE;
}

// Reads element j of a list, under the run's key, in place and appends it;
// FALSE when it could not be appended or the budget is spent. An element
// left out would be lost at the next save, so a failed append breaks the
// pass off like any other failure.
BOOL sfnLoadElement(CLoadRun& run, const CString& strSection, CUndefIntArrayItem* pItem, int /*j*/) {
  int nValue = 0;
  return sfnReadNumber(run, strSection, nValue) && pItem->fnAdd(nValue) >= 0;
}
BOOL sfnLoadElement(CLoadRun& run, const CString& strSection, CUndefStringArrayItem* pItem, int j) {
  // The element is appended empty and read in place.
  if (pItem->fnAddEmpty() < 0) return FALSE;
  return sfnReadText(run, strSection, pItem->fnElementAt(j));
}

// Lists of kind nKind (int lists, kind 2; string lists, kind 3): the count,
// then each list's name, element count and elements, the element keys made
// of the kind's element prefix, the list's name and the position.
template <class TItem>
BOOL sfnLoadLists(CLoadRun& run, CPtrArray& arr, int nKind) {
  int nCount = 0;
  if (!sfnReadCount(run, nKind, nCount) || !sfnTakeCount(run, nCount, kEntryKeysMin)) return FALSE;
  CGrowOnce grow(arr, nCount);
  const CString strSection(UNDEF_SECTIONS[nKind]);
  sfnBeginKeys(run, strSection);
  for (int i = 0; i < nCount; i++) {
    TItem* pItem = NULL;
    try {
      pItem = gfnNewItem<TItem>(run.m_pPool);
      sfnPositionKey(run.m_strKey, UNDEF_NAME_KEY, i, run.m_nKeyAt);
      int nElements = 0;
      BOOL bOk = sfnReadText(run, strSection, pItem->fnGetName());
      sfnPositionKey(run.m_strKey, UNDEF_SIZE_KEY, i, run.m_nKeyAt);
      bOk = bOk && sfnReadElementCount(run, strSection, nElements);
      if (bOk && nElements > 0) {
        // Every element's key holds the list's name: a count the budget
        // cannot pay for at that price fails before any element is made.
        CElementKey key(run.m_strKey, UNDEF_ELEMENT_KEYS[nKind], pItem->fnGetName(), run.m_nKeyAt);
        bOk = sfnTakeCount(run, nElements, key.fnBaseLength() + 1);
        if (bOk) pItem->fnSetGrowBy(nElements);
        for (int j = 0; bOk && j < nElements; j++) {
          key.fnAt(j);
          bOk = sfnLoadElement(run, strSection, pItem, j);
        }
        pItem->fnSetGrowBy(0);
      }
      if (!bOk) {
        gfnDeleteItem(run.m_pPool, pItem);
        return FALSE;
      }
      arr.Add(static_cast<CUndefItem*>(pItem));
    } catch (CException* e) {
      e->Delete();
      gfnDeleteItem(run.m_pPool, pItem);
      return FALSE;
    }
  }
  return TRUE;
}

// Every kind, in the order of the kind numbers.
BOOL sfnLoadAll(CLoadRun& run, CPtrArray* arrEntries) {
  return sfnLoadValues<CUndefIntItem>(run, arrEntries[KIND_INT], KIND_INT) &&
         sfnLoadValues<CUndefStringItem>(run, arrEntries[KIND_STRING], KIND_STRING) &&
         sfnLoadLists<CUndefIntArrayItem>(run, arrEntries[KIND_INTARRAY], KIND_INTARRAY) &&
         sfnLoadLists<CUndefStringArrayItem>(run, arrEntries[KIND_STRINGARRAY], KIND_STRINGARRAY);
}

// Writes one text of the store. In an INI file, a text that a read would
// alter is written inside one more pair of double quotes, which the read
// drops again, so that a load followed by a save keeps every text exactly.
void sfnWriteText(CSaveRun& run, const CString& strSection, const CString& strText) {
  // Only a hand-edited file can give the store such a text; the setters of
  // the INI back end refuse it.
  if (run.m_pFile == NULL && gfnIniReadAlters(strText, static_cast<size_t>(strText.GetLength()))) {
    gfnWriteString(strSection, run.m_strKey, "\"" + strText + "\"", *run.m_pstrFile, NULL);
    return;
  }
  gfnWriteString(strSection, run.m_strKey, strText, *run.m_pstrFile, run.m_pFile);
}

void sfnWriteCount(CSaveRun& run, int nKind, int nCount) {
  gfnWriteInt(CString(UNDEF_COUNT_SECTION), CString(UNDEF_COUNT_KEYS[nKind]), nCount, *run.m_pstrFile, run.m_pFile);
}

// Int entries (kind 0): the count, then each entry in one guarded pass.
BOOL sfnSaveInts(CSaveRun& run, CPtrArray& arr) {
  sfnWriteCount(run, KIND_INT, static_cast<int>(arr.GetSize()));
  const CString strSection(UNDEF_SECTIONS[KIND_INT]);
  for (int i = 0; i < arr.GetSize(); i++) {
    try {
      CUndefIntItem* pItem = static_cast<CUndefIntItem*>(static_cast<CUndefItem*>(arr.GetAt(i)));
      sfnPositionKey(run.m_strKey, UNDEF_NAME_KEY, i);
      sfnWriteText(run, strSection, pItem->fnGetName());
      sfnPositionKey(run.m_strKey, UNDEF_VALUE_KEY, i);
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
  sfnWriteCount(run, KIND_STRING, static_cast<int>(arr.GetSize()));
  const CString strSection(UNDEF_SECTIONS[KIND_STRING]);
  for (int i = 0; i < arr.GetSize(); i++) {
    try {
      CUndefStringItem* pItem = static_cast<CUndefStringItem*>(static_cast<CUndefItem*>(arr.GetAt(i)));
      sfnPositionKey(run.m_strKey, UNDEF_NAME_KEY, i);
      sfnWriteText(run, strSection, pItem->fnGetName());
      sfnPositionKey(run.m_strKey, UNDEF_VALUE_KEY, i);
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
BOOL sfnSaveLists(CSaveRun& run, CPtrArray& arr, int nKind) {
  sfnWriteCount(run, nKind, static_cast<int>(arr.GetSize()));
  const CString strSection(UNDEF_SECTIONS[nKind]);
  for (int i = 0; i < arr.GetSize(); i++) {
    try {
      TItem* pItem = static_cast<TItem*>(static_cast<CUndefItem*>(arr.GetAt(i)));
      const CString& strName = pItem->fnGetName();
      sfnPositionKey(run.m_strKey, UNDEF_NAME_KEY, i);
      sfnWriteText(run, strSection, strName);
      int nElements = pItem->fnGetSize();
      sfnPositionKey(run.m_strKey, UNDEF_SIZE_KEY, i);
      gfnWriteInt(strSection, run.m_strKey, nElements, *run.m_pstrFile, run.m_pFile);
      if (nElements > 0) {
        CElementKey key(run.m_strKey, UNDEF_ELEMENT_KEYS[nKind], strName);
        for (int j = 0; j < nElements; j++) {
          key.fnAt(j);
          sfnSaveElement(run, strSection, pItem, j);
        }
      }
    } catch (CException* e) {
      e->Delete();
      return FALSE;
    }
  }
  return TRUE;
}

BOOL sfnSaveAll(CSaveRun& run, CPtrArray* arrEntries) {
  return sfnSaveInts(run, arrEntries[KIND_INT]) && sfnSaveStrings(run, arrEntries[KIND_STRING]) &&
         sfnSaveLists<CUndefIntArrayItem>(run, arrEntries[KIND_INTARRAY], KIND_INTARRAY) &&
         sfnSaveLists<CUndefStringArrayItem>(run, arrEntries[KIND_STRINGARRAY], KIND_STRINGARRAY);
}

// The store's own keys of one INI section (pContext: its kind number).
BOOL sfnIsOwnIniKey(const char* pchKey, size_t nKey, void* pContext) {
  return gfnIsUndefKey(*static_cast<const int*>(pContext), pchKey, nKey, true) ? TRUE : FALSE;
}

// The store's own container entries.
BOOL sfnIsOwnEntry(const char* pchName, size_t nName, void* /*pContext*/) {
  return gfnIsUndefEntry(pchName, nName) ? TRUE : FALSE;
}

// Drops every key of the store's own that this save did not write from the
// batch's INI file: the count section's and each kind's.
BOOL sfnDropStaleKeys(CProfileBatch& batch) {
  static const int s_arrKinds[] = {KIND_COUNT, KIND_INT, KIND_STRING, KIND_INTARRAY, KIND_STRINGARRAY};
  for (const int& nKind : s_arrKinds) {
    LPCTSTR pszSection = nKind == KIND_COUNT ? UNDEF_COUNT_SECTION : UNDEF_SECTIONS[nKind];
    if (!batch.DropUnwritten(pszSection, sfnIsOwnIniKey, const_cast<int*>(&nKind))) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL CzoUndefData::fnInternalLoad() {
  if (!m_bPendingLoad) return TRUE;
  m_bPendingLoad = FALSE;
  fnRelease();

  BOOL bResult = FALSE;
  ISSFile* pFile = NULL;
  // The file as this load reads it stays with the store, for its next save
  // to reuse while nothing else changes the file (without the store's
  // private part, which the load needs anyway, nothing is kept).
  CFileKeep* pKeep = NULL;
  try {
    pKeep = &fnMakePrivate()->m_keep;
  } catch (CException* e) {
    e->Delete();
  }
  {
    CFileKeepScope keep(pKeep);
    try {
      m_strFile.Replace('*', '_');
      CLoadRun run;
      run.m_pstrFile = &m_strFile;
      run.m_pFile = NULL;
      run.m_nBudget = 0;
      run.m_nKeyAt = 0;
      run.m_pPool = fnPool();
      if (m_bUseProfile) {
        // One batch serves every read: the file is parsed once, under its lock.
        CProfileBatch batch(m_strFile);
        if (batch.IsOpen()) {
          // A file gone since fnLoad reads as empty (size 0, every count 0).
          run.m_nBudget = kLoadBytesPerFileByte * static_cast<int64_t>(batch.GetFileSize());
          // A read that could not be made gave an empty text: the load fails.
          // So does a value that holds a NUL byte: the read gave the text
          // before it, which the next save would write back in its place.
          bResult = sfnLoadAll(run, m_arrEntries) && !batch.HasFailed() && !batch.HasCutValue();
        }
      } else {
        int nOpen = ssFileOpen(m_strFile, SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile);
        if (nOpen >= 0) {
          // The open has read and checked the whole file; the size of what it
          // read bounds the load's work.
          run.m_pFile = pFile;
          run.m_nBudget = kLoadBytesPerFileByte * static_cast<int64_t>(pFile->GetFileSize());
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
  }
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
  // The open reuses what the last load or save left of the file, when the
  // file is provably as it was then, and leaves what this save wrote for
  // the next. Without the store's private part (memory ran out making it)
  // the save reads the file as ever.
  CFileKeep* pKeep = NULL;
  try {
    pKeep = &fnMakePrivate()->m_keep;
  } catch (CException* e) {
    e->Delete();
  }
  CFileKeepScope keep(pKeep);
  if (m_bUseProfile) {
    // Every write goes into one batch, which reaches the disk only through
    // Commit: a save broken off (or a write refused) changes nothing.
    CProfileBatch batch(m_strFile);
    if (!batch.IsOpen()) return FALSE;
    if (!sfnSaveAll(run, m_arrEntries)) return FALSE;
    if (!sfnDropStaleKeys(batch)) return FALSE;
    return batch.Commit() ? TRUE : FALSE;
  }

  ISSFile* pFile = NULL;
  if (ssFileOpen(m_strFile, SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile) < 0) return FALSE;
  run.m_pFile = pFile;
  BOOL bResult = FALSE;
  try {
    bResult = sfnSaveAll(run, m_arrEntries);
    if (bResult) bResult = pFile->DropUnwritten(sfnIsOwnEntry, NULL) ? TRUE : FALSE;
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
