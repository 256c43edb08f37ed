// store/UndefIndex.cpp — the store's name index.
//
// Each kind has two tables of the platform's name table (NameTable.h): the
// items are positions in the kind's list, one per distinct name at its
// first position. Removal erases the removed position's slot and counts
// the later positions down, as the list's own removal moves them.
#include "StdAfx.h"
#include "UndefIndex.h"

#include <string.h>

#include "UndefItem.h"

namespace {

// The name of the entry at nPos.
inline const CString& sfnNameAt(CPtrArray& arr, uint32_t nPos) {
  return static_cast<CUndefItem*>(arr.GetAt(static_cast<int>(nPos)))->fnGetName();
}

// TRUE when the entry at nPos is named by the nName bytes at pName: its
// name holds them and ends right after them (the scan's comparison).
inline bool sfnNameIs(CPtrArray& arr, uint32_t nPos, const char* pName, size_t nName, BOOL bNoCase) {
  const CString& strEntry = sfnNameAt(arr, nPos);
  if (static_cast<size_t>(strEntry.GetLength()) < nName) return false;
  const char* pszEntry = strEntry;
  if (pszEntry[nName] != '\0') return false;
  return bNoCase ? zoMbcsEqualNoCase(pszEntry, nName, pName, nName) != FALSE : memcmp(pszEntry, pName, nName) == 0;
}

}  // namespace

CUndefIndex::CUndefIndex() { memset(static_cast<void*>(m_arrState), 0, sizeof m_arrState); }

CUndefIndex::~CUndefIndex() {}

template <class TTable>
void CUndefIndex::fnDrop(TTable& table, CState& state) {
  table.fnClear();
  memset(static_cast<void*>(&state), 0, sizeof state);
}

void CUndefIndex::fnSync(int nKind, CPtrArray& arr) {
  if (arr.GetChangeCount() == 0) return;
  fnDrop(m_arrExact[nKind], m_arrState[0][nKind]);
  fnDrop(m_arrFolded[nKind], m_arrState[1][nKind]);
  arr.ResetChangeCount();
}

template <class TTable>
void CUndefIndex::fnBuild(TTable& table, CState& state, CPtrArray& arr, BOOL bNoCase) {
  fnDrop(table, state);
  const uint32_t nCount = static_cast<uint32_t>(arr.GetSize());
  // Room for every name first (a failure throws before anything is in),
  // then the names in list order, so that of several entries of one name
  // the first holds the slot.
  table.fnReserve(nCount);
  // The slots of a large list's names are all over a table far larger
  // than a cache: the fill fetches each ahead of its insertion. A name seen
  // before keeps its first position, and the table notes the repeat.
  auto fnSame = [&arr, bNoCase](uint32_t nA, uint32_t nB) {
    const char* pszB = sfnNameAt(arr, nB);
    return sfnNameIs(arr, nA, pszB, strlen(pszB), bNoCase);
  };
  typename TTable::template CFill<decltype(fnSame)> fill(table, fnSame);
  for (uint32_t nPos = 0; nPos < nCount; nPos++) {
    const char* pszName = sfnNameAt(arr, nPos);
    if (!fill.fnAdd(nPos, table.fnHash(std::string_view(pszName, strlen(pszName))))) state.m_bRepeats = TRUE;
  }
  if (!state.m_bRepeats && !fill.fnFinish()) state.m_bRepeats = TRUE;
  if (state.m_bRepeats) {
    // The fill stops short at a repeat in its last items: names that repeat
    // (a hand-edited file) are indexed one by one instead.
    table.fnEmpty();
    for (uint32_t nPos = 0; nPos < nCount; nPos++) {
      const char* pszName = sfnNameAt(arr, nPos);
      const size_t nName = strlen(pszName);
      table.fnInsert(nPos, table.fnHash(std::string_view(pszName, nName)),
                     [&](uint32_t nOther) { return sfnNameIs(arr, nOther, pszName, nName, bNoCase); });
    }
  }
  state.m_bValid = TRUE;
  state.m_nCodePage = _getmbcp();
}

template <class TTable>
BOOL CUndefIndex::fnReady(TTable& table, CState& state, CPtrArray& arr, BOOL bNoCase) {
  if (arr.GetSize() <= FEW_ENTRIES) return FALSE;
  // A fold depends on the code page: a table built under another is stale.
  if (state.m_bValid && bNoCase && state.m_nCodePage != _getmbcp()) fnDrop(table, state);
  if (state.m_bValid) return TRUE;
  try {
    fnBuild(table, state, arr, bNoCase);
    return TRUE;
  } catch (CException* e) {
    e->Delete();
    fnDrop(table, state);
    return FALSE;
  }
}

BOOL CUndefIndex::fnFind(int nKind, CPtrArray& arr, const char* pName, size_t nName, int& nPos) {
  fnSync(nKind, arr);
  CExactTable& table = m_arrExact[nKind];
  CState& state = m_arrState[0][nKind];
  if (!fnReady(table, state, arr, FALSE)) return FALSE;
  // A host reads a list's values again and again, and its names in the
  // order they were made: the entry found last, and the one after it, are
  // tried before the table. When no name of the kind repeats, an entry of
  // that name is the only one, so it is the scan's answer too.
  if (!state.m_bRepeats) {
    const uint32_t nCount = static_cast<uint32_t>(arr.GetSize());
    for (uint32_t nGuess = state.m_nLast; nGuess < nCount && nGuess <= state.m_nLast + 1; nGuess++) {
      if (sfnNameIs(arr, nGuess, pName, nName, FALSE)) {
        state.m_nLast = nGuess;
        nPos = static_cast<int>(nGuess);
        return TRUE;
      }
    }
  }
  const uint32_t nItem = table.fnFind(table.fnHash(std::string_view(pName, nName)),
                                      [&](uint32_t nOther) { return sfnNameIs(arr, nOther, pName, nName, FALSE); });
  if (nItem == CExactTable::kNone) {
    nPos = -1;
  } else {
    state.m_nLast = nItem;
    nPos = static_cast<int>(nItem);
  }
  return TRUE;
}

BOOL CUndefIndex::fnFindNoCase(int nKind, CPtrArray& arr, const char* pName, size_t nName, BOOL& bFound) {
  fnSync(nKind, arr);
  CFoldedTable& table = m_arrFolded[nKind];
  if (!fnReady(table, m_arrState[1][nKind], arr, TRUE)) return FALSE;
  bFound = table.fnFind(table.fnHash(std::string_view(pName, nName)), [&](uint32_t nOther) {
    return sfnNameIs(arr, nOther, pName, nName, TRUE);
  }) != CFoldedTable::kNone;
  return TRUE;
}

template <class TTable>
void CUndefIndex::fnAppend(TTable& table, CState& state, CPtrArray& arr, BOOL bNoCase) {
  if (!state.m_bValid) return;
  const uint32_t nPos = static_cast<uint32_t>(arr.GetSize() - 1);
  const char* pszName = sfnNameAt(arr, nPos);
  const size_t nName = strlen(pszName);
  try {
    // A name already at an earlier position keeps that position.
    if (!table.fnInsert(nPos, table.fnHash(std::string_view(pszName, nName)),
                        [&](uint32_t nOther) { return sfnNameIs(arr, nOther, pszName, nName, bNoCase); }))
      state.m_bRepeats = TRUE;
  } catch (CException* e) {
    // The table could not grow: it is built again when next asked.
    e->Delete();
    fnDrop(table, state);
  }
}

void CUndefIndex::fnAppended(int nKind, CPtrArray& arr) {
  fnAppend(m_arrExact[nKind], m_arrState[0][nKind], arr, FALSE);
  fnAppend(m_arrFolded[nKind], m_arrState[1][nKind], arr, TRUE);
  arr.ResetChangeCount();
}

template <class TTable>
void CUndefIndex::fnRemove(TTable& table, CState& state, int nPos, const char* pName, size_t nName) {
  if (!state.m_bValid) return;
  // A later entry of the same name would now be the first: build again.
  if (state.m_bRepeats) {
    fnDrop(table, state);
    return;
  }
  // The list has already moved, so the slot is found by its position, not
  // by comparing names.
  const uint32_t nItem = static_cast<uint32_t>(nPos);
  size_t iSlot = 0;
  if (table.fnFind(
          table.fnHash(std::string_view(pName, nName)), [&](uint32_t nOther) { return nOther == nItem; }, &iSlot) !=
      nItem) {
    fnDrop(table, state);  // not where it must be: never answer from it again
    return;
  }
  table.fnErase(iSlot);
  table.fnRenumberAfter(nItem);
}

void CUndefIndex::fnRemoved(int nKind, CPtrArray& arr, int nPos, const char* pName, size_t nName) {
  fnRemove(m_arrExact[nKind], m_arrState[0][nKind], nPos, pName, nName);
  fnRemove(m_arrFolded[nKind], m_arrState[1][nKind], nPos, pName, nName);
  arr.ResetChangeCount();
}
