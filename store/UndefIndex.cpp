// store/UndefIndex.cpp — the store's name index.
//
// Each table places a name by the keyed name hash (NameHash.h) and probes
// linearly from there; a slot's 32 hash bits both place it and reject most
// other names without reading them. A table holds one slot per distinct
// name, at its first position, and at most two thirds of its slots are in
// use. Removal shifts later slots back (no tombstones) and counts down the
// positions after the removed one, as the list's own removal shifts them.
#include "StdAfx.h"
#include "UndefIndex.h"

#include <string.h>

#include "NameHash.h"
#include "UndefItem.h"

namespace {

// The smallest table, in slots.
const uint32_t kMinCapacity = 16;

const uint32_t kNoSlot = 0xFFFFFFFFu;

// The name of the entry at nPos: its bytes up to the first NUL.
inline const char* sfnNameAt(CPtrArray& arr, uint32_t nPos) {
  return static_cast<CUndefItem*>(arr.GetAt(static_cast<int>(nPos)))->fnGetName();
}

// TRUE when the entry at nPos is named by the nName bytes at pName: its
// name holds them and ends right after them (the scan's comparison).
inline BOOL sfnNameIs(CPtrArray& arr, uint32_t nPos, const char* pName, size_t nName, BOOL bNoCase) {
  const CString& strEntry = static_cast<CUndefItem*>(arr.GetAt(static_cast<int>(nPos)))->fnGetName();
  if (static_cast<size_t>(strEntry.GetLength()) < nName) return FALSE;
  const char* pszEntry = strEntry;
  if (pszEntry[nName] != '\0') return FALSE;
  return bNoCase ? zoMbcsEqualNoCase(pszEntry, nName, pName, nName) : memcmp(pszEntry, pName, nName) == 0;
}

inline uint32_t sfnHash(const char* pName, size_t nName, BOOL bNoCase) {
  return static_cast<uint32_t>(bNoCase ? zoNameHashNoCase(pName, nName) : zoNameHash(pName, nName));
}

// The slot a hash places a name in: the hash scaled to the capacity.
inline uint32_t sfnHome(uint32_t nHash, uint32_t nCapacity) {
  return static_cast<uint32_t>((static_cast<uint64_t>(nHash) * nCapacity) >> 32);
}

inline uint32_t sfnNext(uint32_t nSlot, uint32_t nCapacity) { return (nSlot + 1 == nCapacity) ? 0 : nSlot + 1; }

// TRUE when a table of nCapacity slots may hold nUsed names.
inline BOOL sfnRoomFor(uint32_t nUsed, uint32_t nCapacity) {
  return static_cast<uint64_t>(nUsed) * 3 <= static_cast<uint64_t>(nCapacity) * 2;
}

}  // namespace

CUndefIndex::CUndefIndex() { memset(static_cast<void*>(m_arrTables), 0, sizeof m_arrTables); }

CUndefIndex::~CUndefIndex() {
  for (auto& arrTables : m_arrTables)
    for (CTable& table : arrTables) fnDrop(table);
}

void CUndefIndex::fnDrop(CTable& table) {
  zoFree(table.m_pSlots);
  memset(static_cast<void*>(&table), 0, sizeof table);
}

void CUndefIndex::fnSync(int nKind, CPtrArray& arr) {
  if (arr.GetChangeCount() == 0) return;
  fnDrop(m_arrTables[0][nKind]);
  fnDrop(m_arrTables[1][nKind]);
  arr.ResetChangeCount();
}

void CUndefIndex::fnPlace(CTable& table, uint32_t nPos, uint32_t nHash) {
  uint32_t nSlot = sfnHome(nHash, table.m_nCapacity);
  while (table.m_pSlots[nSlot].m_nPos1 != 0) nSlot = sfnNext(nSlot, table.m_nCapacity);
  table.m_pSlots[nSlot].m_nPos1 = nPos + 1;
  table.m_pSlots[nSlot].m_nHash = nHash;
  table.m_nUsed++;
}

uint32_t CUndefIndex::fnFindSlot(const CTable& table, CPtrArray& arr, const char* pName, size_t nName,
                                 uint32_t nHash, BOOL bNoCase) {
  for (uint32_t nSlot = sfnHome(nHash, table.m_nCapacity);; nSlot = sfnNext(nSlot, table.m_nCapacity)) {
    const CSlot& slot = table.m_pSlots[nSlot];
    if (slot.m_nPos1 == 0) return kNoSlot;
    if (slot.m_nHash == nHash && sfnNameIs(arr, slot.m_nPos1 - 1, pName, nName, bNoCase)) return nSlot;
  }
}

BOOL CUndefIndex::fnBuild(CTable& table, CPtrArray& arr, BOOL bNoCase) {
  fnDrop(table);
  uint32_t nCount = static_cast<uint32_t>(arr.GetSize());
  uint32_t nCapacity = nCount * 2 > kMinCapacity ? nCount * 2 : kMinCapacity;
  // A failed allocation throws before the table changes; the caller scans.
  table.m_pSlots = static_cast<CSlot*>(zoAlloc(static_cast<size_t>(nCapacity) * sizeof(CSlot)));
  memset(static_cast<void*>(table.m_pSlots), 0, static_cast<size_t>(nCapacity) * sizeof(CSlot));
  table.m_nCapacity = nCapacity;
  // In list order, so that of several entries of one name the first holds
  // the slot.
  for (uint32_t nPos = 0; nPos < nCount; nPos++) {
    const char* pszName = sfnNameAt(arr, nPos);
    size_t nName = strlen(pszName);
    uint32_t nHash = sfnHash(pszName, nName, bNoCase);
    if (fnFindSlot(table, arr, pszName, nName, nHash, bNoCase) != kNoSlot) {
      table.m_bRepeats = TRUE;
      continue;
    }
    fnPlace(table, nPos, nHash);
  }
  table.m_bValid = TRUE;
  table.m_nCodePage = _getmbcp();
  return TRUE;
}

BOOL CUndefIndex::fnReady(CTable& table, CPtrArray& arr, BOOL bNoCase) {
  if (arr.GetSize() <= FEW_ENTRIES) return FALSE;
  // A fold depends on the code page: a table built under another is stale.
  if (table.m_bValid && bNoCase && table.m_nCodePage != _getmbcp()) fnDrop(table);
  if (table.m_bValid) return TRUE;
  try {
    return fnBuild(table, arr, bNoCase);
  } catch (CException* e) {
    e->Delete();
    fnDrop(table);
    return FALSE;
  }
}

BOOL CUndefIndex::fnFind(int nKind, CPtrArray& arr, const char* pName, size_t nName, int& nPos) {
  fnSync(nKind, arr);
  CTable& table = m_arrTables[0][nKind];
  if (!fnReady(table, arr, FALSE)) return FALSE;
  uint32_t nSlot = fnFindSlot(table, arr, pName, nName, sfnHash(pName, nName, FALSE), FALSE);
  nPos = (nSlot == kNoSlot) ? -1 : static_cast<int>(table.m_pSlots[nSlot].m_nPos1 - 1);
  return TRUE;
}

BOOL CUndefIndex::fnFindNoCase(int nKind, CPtrArray& arr, const char* pName, size_t nName, BOOL& bFound) {
  fnSync(nKind, arr);
  CTable& table = m_arrTables[1][nKind];
  if (!fnReady(table, arr, TRUE)) return FALSE;
  bFound = fnFindSlot(table, arr, pName, nName, sfnHash(pName, nName, TRUE), TRUE) != kNoSlot;
  return TRUE;
}

BOOL CUndefIndex::fnAppend(CTable& table, CPtrArray& arr, BOOL bNoCase) {
  uint32_t nPos = static_cast<uint32_t>(arr.GetSize() - 1);
  const char* pszName = sfnNameAt(arr, nPos);
  size_t nName = strlen(pszName);
  uint32_t nHash = sfnHash(pszName, nName, bNoCase);
  if (fnFindSlot(table, arr, pszName, nName, nHash, bNoCase) != kNoSlot) {
    // The name is already at an earlier position, which stays its answer.
    table.m_bRepeats = TRUE;
    return TRUE;
  }
  if (!sfnRoomFor(table.m_nUsed + 1, table.m_nCapacity)) {
    // Twice the slots; every name moves to its place in the new table.
    uint32_t nCapacity = table.m_nCapacity * 2;
    if (nCapacity <= table.m_nCapacity) return FALSE;
    CSlot* pSlots = static_cast<CSlot*>(zoAlloc(static_cast<size_t>(nCapacity) * sizeof(CSlot)));
    memset(static_cast<void*>(pSlots), 0, static_cast<size_t>(nCapacity) * sizeof(CSlot));
    CTable grown = table;
    grown.m_pSlots = pSlots;
    grown.m_nCapacity = nCapacity;
    grown.m_nUsed = 0;
    for (uint32_t i = 0; i < table.m_nCapacity; i++)
      if (table.m_pSlots[i].m_nPos1 != 0) fnPlace(grown, table.m_pSlots[i].m_nPos1 - 1, table.m_pSlots[i].m_nHash);
    zoFree(table.m_pSlots);
    table = grown;
  }
  fnPlace(table, nPos, nHash);
  return TRUE;
}

void CUndefIndex::fnAppended(int nKind, CPtrArray& arr) {
  for (int nTable = 0; nTable < 2; nTable++) {
    CTable& table = m_arrTables[nTable][nKind];
    if (!table.m_bValid) continue;
    BOOL bOk = FALSE;
    try {
      bOk = fnAppend(table, arr, nTable == 1);
    } catch (CException* e) {
      e->Delete();
    }
    if (!bOk) fnDrop(table);  // built again when next asked
  }
  arr.ResetChangeCount();
}

// Empties slot nSlot; the slots after it in its run move back where their
// probe allows, so that every name stays reachable from its home slot.
void CUndefIndex::fnRemoveSlot(CTable& table, uint32_t nSlot) {
  uint32_t nHole = nSlot;
  for (uint32_t nNext = sfnNext(nHole, table.m_nCapacity);; nNext = sfnNext(nNext, table.m_nCapacity)) {
    CSlot& slot = table.m_pSlots[nNext];
    if (slot.m_nPos1 == 0) break;
    uint32_t nHome = sfnHome(slot.m_nHash, table.m_nCapacity);
    // The slot may fill the hole when its home does not lie cyclically in
    // (nHole, nNext].
    BOOL bStays = (nHole <= nNext) ? (nHome > nHole && nHome <= nNext) : (nHome > nHole || nHome <= nNext);
    if (bStays) continue;
    table.m_pSlots[nHole] = slot;
    nHole = nNext;
  }
  table.m_pSlots[nHole].m_nPos1 = 0;
  table.m_pSlots[nHole].m_nHash = 0;
  table.m_nUsed--;
}

void CUndefIndex::fnRemove(CTable& table, CPtrArray& /*arr*/, int nPos, const char* pName, size_t nName,
                           BOOL bNoCase) {
  // A later entry of the same name would now be the first: build again.
  if (table.m_bRepeats) {
    fnDrop(table);
    return;
  }
  // The list has already moved, so the slot is found by position, not by
  // comparing names.
  uint32_t nHash = sfnHash(pName, nName, bNoCase);
  uint32_t nSlot = sfnHome(nHash, table.m_nCapacity);
  for (;; nSlot = sfnNext(nSlot, table.m_nCapacity)) {
    const CSlot& slot = table.m_pSlots[nSlot];
    if (slot.m_nPos1 == 0) {
      fnDrop(table);  // not where it must be: never answer from it again
      return;
    }
    if (slot.m_nPos1 == static_cast<uint32_t>(nPos) + 1 && slot.m_nHash == nHash) break;
  }
  fnRemoveSlot(table, nSlot);
  uint32_t nAfter = static_cast<uint32_t>(nPos) + 1;
  for (uint32_t i = 0; i < table.m_nCapacity; i++)
    if (table.m_pSlots[i].m_nPos1 > nAfter) table.m_pSlots[i].m_nPos1--;
}

void CUndefIndex::fnRemoved(int nKind, CPtrArray& arr, int nPos, const char* pName, size_t nName) {
  for (int nTable = 0; nTable < 2; nTable++) {
    CTable& table = m_arrTables[nTable][nKind];
    if (table.m_bValid) fnRemove(table, arr, nPos, pName, nName, nTable == 1);
  }
  arr.ResetChangeCount();
}
