// store/UndefIndex.cpp — the store's name index.
//
// Each kind has two tables of the platform's name table (NameTable.h): the
// items are positions in the kind's list as its watch took it, one per
// distinct name at its first position. The names are read from the entries
// taken, never from a list that may have changed since. Removal erases the
// removed position's slot and counts the later positions down, as the
// list's own removal moves them.
#include "StdAfx.h"
#include "UndefIndex.h"

#include <string.h>

#include "UndefItem.h"

namespace {

// The name of entry nPos of the entries taken.
inline const CString& sfnNameAt(const void* const* ppTaken, uint32_t nPos) {
  return static_cast<const CUndefItem*>(ppTaken[nPos])->fnGetName();
}

// TRUE when entry nPos of the entries taken is named by the nName bytes at
// pName: its name holds them and ends right after them (the scan's
// comparison).
inline bool sfnNameIs(const void* const* ppTaken, uint32_t nPos, const char* pName, size_t nName, BOOL bNoCase) {
  const CString& strEntry = sfnNameAt(ppTaken, nPos);
  if (static_cast<size_t>(strEntry.GetLength()) < nName) return false;
  const char* pszEntry = strEntry;
  if (pszEntry[nName] != '\0') return false;
  return bNoCase ? zoMbcsEqualNoCase(pszEntry, nName, pName, nName) != FALSE : memcmp(pszEntry, pName, nName) == 0;
}

// As sfnNameIs, for an entry taken that the list may no longer hold: its
// name is read only while the list holds it at that position (the plain
// watch's copy may name an entry that has left the list since); otherwise
// it is no match, and the answer's check finds the list changed.
inline bool sfnHeldNameIs(const CArrayWatch& watch, const CPtrArray& arr, const void* const* ppTaken, uint32_t nPos,
                          const char* pName, size_t nName, BOOL bNoCase) {
  return watch.fnHoldsAt(arr, static_cast<int>(nPos)) && sfnNameIs(ppTaken, nPos, pName, nName, bNoCase);
}

}  // namespace

CUndefIndex::CUndefIndex() { memset(static_cast<void*>(m_arrState), 0, sizeof m_arrState); }

CUndefIndex::~CUndefIndex() {}

template <class TTable>
void CUndefIndex::fnDrop(TTable& table, CState& state) {
  table.fnClear();
  memset(static_cast<void*>(&state), 0, sizeof state);
}

void CUndefIndex::fnForget(int nKind) {
  fnDrop(m_arrExact[nKind], m_arrState[0][nKind]);
  fnDrop(m_arrFolded[nKind], m_arrState[1][nKind]);
  m_arrWatch[nKind].fnClear();
}

void CUndefIndex::fnLetGoUnused(int nKind) {
  if (!m_arrState[0][nKind].m_bValid && !m_arrState[1][nKind].m_bValid) m_arrWatch[nKind].fnClear();
}

template <class TTable>
void CUndefIndex::fnBuild(int nKind, TTable& table, CState& state, CPtrArray& arr, BOOL bNoCase) {
  fnDrop(table, state);
  CArrayWatch& watch = m_arrWatch[nKind];
  if (!watch.fnIsTaken() || !watch.fnHoldsAll(arr)) {
    // The kind's other table answers for the list as it was taken: it
    // goes too, and the list is taken as it is now.
    fnForget(nKind);
    watch.fnTake(arr);
  }
  // Just taken: every entry taken is the list's, and its name is read as
  // the scan reads it.
  const void* const* ppTaken = watch.fnTaken(arr);
  const uint32_t nCount = static_cast<uint32_t>(watch.fnCount());
  // Room for every name first (a failure throws before anything is in),
  // then the names in list order, so that of several entries of one name
  // the first holds the slot.
  table.fnReserve(nCount);
  // The slots of a large list's names are all over a table far larger
  // than a cache: the fill fetches each ahead of its insertion. A name seen
  // before keeps its first position, and the table notes the repeat.
  auto fnSame = [ppTaken, bNoCase](uint32_t nA, uint32_t nB) {
    const char* pszB = sfnNameAt(ppTaken, nB);
    return sfnNameIs(ppTaken, nA, pszB, strlen(pszB), bNoCase);
  };
  typename TTable::template CFill<decltype(fnSame)> fill(table, fnSame);
  for (uint32_t nPos = 0; nPos < nCount; nPos++) {
    const char* pszName = sfnNameAt(ppTaken, nPos);
    if (!fill.fnAdd(nPos, table.fnHash(std::string_view(pszName, strlen(pszName))))) state.m_bRepeats = TRUE;
  }
  if (!state.m_bRepeats && !fill.fnFinish()) state.m_bRepeats = TRUE;
  if (state.m_bRepeats) {
    // The fill stops short at a repeat in its last items: names that repeat
    // (a hand-edited file) are indexed one by one instead.
    table.fnEmpty();
    for (uint32_t nPos = 0; nPos < nCount; nPos++) {
      const char* pszName = sfnNameAt(ppTaken, nPos);
      const size_t nName = strlen(pszName);
      table.fnInsert(nPos, table.fnHash(std::string_view(pszName, nName)),
                     [&](uint32_t nOther) { return sfnNameIs(ppTaken, nOther, pszName, nName, bNoCase); });
    }
  }
  state.m_bValid = TRUE;
  state.m_nCodePage = _getmbcp();
}

template <class TTable>
BOOL CUndefIndex::fnReady(int nKind, TTable& table, CState& state, CPtrArray& arr, BOOL bNoCase) {
  if (arr.GetSize() <= FEW_ENTRIES) return FALSE;
  // A fold depends on the code page: a table built under another is stale.
  if (state.m_bValid && bNoCase && state.m_nCodePage != _getmbcp()) fnDrop(table, state);
  if (state.m_bValid) return TRUE;
  try {
    fnBuild(nKind, table, state, arr, bNoCase);
    return TRUE;
  } catch (CException* e) {
    e->Delete();
    fnDrop(table, state);
    fnLetGoUnused(nKind);
    return FALSE;
  }
}

inline int CUndefIndex::fnLookUp(int nKind, CPtrArray& arr, const char* pName, size_t nName) {
  const CArrayWatch& watch = m_arrWatch[nKind];
  const void* const* ppTaken = watch.fnTaken(arr);
  CExactTable& table = m_arrExact[nKind];
  CState& state = m_arrState[0][nKind];
  // A host reads a list's values again and again, and its names in the
  // order they were made: the entry found last, and the one after it, are
  // tried before the table. When no name of the kind repeats, an entry of
  // that name is the only one, so it is the first too.
  if (!state.m_bRepeats) {
    const uint32_t nCount = static_cast<uint32_t>(watch.fnCount());
    for (uint32_t nGuess = state.m_nLast; nGuess < nCount && nGuess <= state.m_nLast + 1; nGuess++) {
      if (sfnHeldNameIs(watch, arr, ppTaken, nGuess, pName, nName, FALSE)) {
        state.m_nLast = nGuess;
        return static_cast<int>(nGuess);
      }
    }
  }
  const uint32_t nItem = table.fnFind(table.fnHash(std::string_view(pName, nName)), [&](uint32_t nOther) {
    return sfnHeldNameIs(watch, arr, ppTaken, nOther, pName, nName, FALSE);
  });
  if (nItem == CExactTable::kNone) return -1;
  state.m_nLast = nItem;
  return static_cast<int>(nItem);
}

BOOL CUndefIndex::fnFind(int nKind, CPtrArray& arr, const char* pName, size_t nName, int& nPos) {
  fnSync(nKind, arr);
  CExactTable& table = m_arrExact[nKind];
  CState& state = m_arrState[0][nKind];
  if (!fnReady(nKind, table, state, arr, FALSE)) return FALSE;
  int nFound = fnLookUp(nKind, arr, pName, nName);
  // A position found rests on the entries up to it (none before it has
  // the name); a name found nowhere, on every entry.
  const CArrayWatch& watch = m_arrWatch[nKind];
  if (!(nFound >= 0 ? watch.fnHoldsFirst(arr, nFound + 1) : watch.fnHoldsAll(arr))) {
    // The list changed behind the store: the tables are built from it as
    // it is now, which then holds.
    fnForget(nKind);
    if (!fnReady(nKind, table, state, arr, FALSE)) return FALSE;
    nFound = fnLookUp(nKind, arr, pName, nName);
  }
  nPos = nFound;
  return TRUE;
}

BOOL CUndefIndex::fnFindNoCase(int nKind, CPtrArray& arr, const char* pName, size_t nName, BOOL& bFound) {
  fnSync(nKind, arr);
  CFoldedTable& table = m_arrFolded[nKind];
  CState& state = m_arrState[1][nKind];
  for (int nTry = 0; nTry < 2; nTry++) {
    if (!fnReady(nKind, table, state, arr, TRUE)) return FALSE;
    const CArrayWatch& watch = m_arrWatch[nKind];
    const void* const* ppTaken = watch.fnTaken(arr);
    const uint32_t nItem = table.fnFind(table.fnHash(std::string_view(pName, nName)), [&](uint32_t nOther) {
      return sfnHeldNameIs(watch, arr, ppTaken, nOther, pName, nName, TRUE);
    });
    // A name found rests on the entries up to the one found; a name found
    // nowhere, on every entry. The second time the tables are built from
    // the list as it is now, which then holds.
    const BOOL bHit = nItem != CFoldedTable::kNone;
    if (nTry > 0 || (bHit ? watch.fnHoldsFirst(arr, static_cast<int>(nItem) + 1) : watch.fnHoldsAll(arr))) {
      bFound = bHit;
      return TRUE;
    }
    fnForget(nKind);
  }
  return FALSE;
}

template <class TTable>
void CUndefIndex::fnAppend(int nKind, TTable& table, CState& state, CPtrArray& arr, BOOL bNoCase) {
  if (!state.m_bValid) return;
  const CArrayWatch& watch = m_arrWatch[nKind];
  const void* const* ppTaken = watch.fnTaken(arr);
  const uint32_t nPos = static_cast<uint32_t>(watch.fnCount() - 1);
  const char* pszName = sfnNameAt(ppTaken, nPos);
  const size_t nName = strlen(pszName);
  try {
    // A name already at an earlier position keeps that position.
    if (!table.fnInsert(nPos, table.fnHash(std::string_view(pszName, nName)), [&](uint32_t nOther) {
          return sfnHeldNameIs(watch, arr, ppTaken, nOther, pszName, nName, bNoCase);
        }))
      state.m_bRepeats = TRUE;
  } catch (CException* e) {
    // The table could not grow: it is built again when next asked.
    e->Delete();
    fnDrop(table, state);
  }
}

void CUndefIndex::fnAppended(int nKind, CPtrArray& arr) {
  CArrayWatch& watch = m_arrWatch[nKind];
  if (!watch.fnIsTaken()) return;
  try {
    watch.fnAppended(arr);
  } catch (CException* e) {
    // No room to follow the list: the tables are built again when next asked.
    e->Delete();
    fnForget(nKind);
    return;
  }
  fnAppend(nKind, m_arrExact[nKind], m_arrState[0][nKind], arr, FALSE);
  fnAppend(nKind, m_arrFolded[nKind], m_arrState[1][nKind], arr, TRUE);
  fnLetGoUnused(nKind);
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
  CArrayWatch& watch = m_arrWatch[nKind];
  if (!watch.fnIsTaken()) return;
  fnRemove(m_arrExact[nKind], m_arrState[0][nKind], nPos, pName, nName);
  fnRemove(m_arrFolded[nKind], m_arrState[1][nKind], nPos, pName, nName);
  watch.fnRemoved(arr, nPos);
  fnLetGoUnused(nKind);
}
