// ssfile/SSContainer.cpp — the container's in-memory index and its format.
#include "SSContainer.h"

#include <string.h>

#include <new>

namespace zossfile {

const char g_szMagic[9] = "ZOSSFILE";

namespace {

uint32_t sfnRead32(const char* p) { return gfnReadLength(p); }

uint64_t sfnRead64(const char* p) {
  return static_cast<uint64_t>(sfnRead32(p)) | static_cast<uint64_t>(sfnRead32(p + 4)) << 32;
}

char* sfnWrite32(char* p, uint32_t n) {
  p[0] = static_cast<char>(n & 0xFF);
  p[1] = static_cast<char>((n >> 8) & 0xFF);
  p[2] = static_cast<char>((n >> 16) & 0xFF);
  p[3] = static_cast<char>((n >> 24) & 0xFF);
  return p + 4;
}

char* sfnWrite64(char* p, uint64_t n) {
  p = sfnWrite32(p, static_cast<uint32_t>(n & 0xFFFFFFFFu));
  return sfnWrite32(p, static_cast<uint32_t>(n >> 32));
}

// Arena blocks: names and data up to a quarter block share blocks; larger
// ones get a block of their own.
const size_t kArenaBlock = 64 * 1024;

}  // namespace

char* CSSContainer::CArena::fnAlloc(size_t nSize) {
  if (nSize > kArenaBlock / 4) {
    m_arrBlocks.reserve(m_arrBlocks.size() + 1);
    m_arrBlocks.emplace_back(new char[nSize]);
    return m_arrBlocks.back().get();
  }
  if (nSize > m_nFree) {
    m_arrBlocks.reserve(m_arrBlocks.size() + 1);
    m_arrBlocks.emplace_back(new char[kArenaBlock]);
    m_pFree = m_arrBlocks.back().get();
    m_nFree = kArenaBlock;
  }
  char* p = m_pFree;
  m_pFree += nSize;
  m_nFree -= nSize;
  m_pLast = p;
  return p;
}

char* CSSContainer::CArena::fnResizeLast(const char* p, size_t nOld, size_t nNew) {
  if (p == NULL || p != m_pLast || m_pLast + nOld != m_pFree) return NULL;
  if (nNew > nOld && nNew - nOld > m_nFree) return NULL;
  m_nFree = m_nFree + nOld - nNew;
  m_pFree = m_pLast + nNew;
  return m_pLast;
}

void CSSContainer::CArena::fnClear() {
  std::vector<std::unique_ptr<char[]>>().swap(m_arrBlocks);
  m_pFree = NULL;
  m_nFree = 0;
  m_pLast = NULL;
}

CSSContainer::CSSContainer() : m_nLast(-1), m_pSerialised(NULL) {}

void CSSContainer::fnClear() {
  std::vector<CEntry>().swap(m_arrEntries);
  m_index.fnClear();
  m_arena.fnClear();
  m_nLast = -1;
}

const char* CSSContainer::fnNewRecord(const char* pName, uint32_t nName, const void* pData, uint32_t nData) {
  if (static_cast<size_t>(nData) > static_cast<size_t>(-1) - 8 - nName) throw std::bad_alloc();
  char* pRecord = m_arena.fnAlloc(8 + static_cast<size_t>(nName) + nData);
  char* p = sfnWrite32(pRecord, nName);
  if (nName != 0) memcpy(p, pName, nName);
  p = sfnWrite32(p + nName, nData);
  if (nData != 0) memcpy(p, pData, nData);
  return pRecord;
}

long CSSContainer::fnFindIndexed(const char* pName, size_t nName) {
  if (m_arrEntries.empty() || nName > SS_MAX_LENGTH) return -1;
  const uint32_t iEntry = m_index.fnFind(fnHash(pName, nName),
                                         [&](uint32_t i) { return fnNameIs(m_arrEntries[i].m_pRecord, pName, nName); });
  if (iEntry == CIndex::kNone) return -1;
  m_nLast = static_cast<long>(iEntry);
  return m_nLast;
}

long CSSContainer::fnCreate(const char* pName, size_t nName) {
  // The slot table stores index + 1 in 32 bits, so the last count is kept
  // free; the count field of the format could not say more anyway.
  if (nName > SS_MAX_LENGTH || m_arrEntries.size() >= SS_MAX_LENGTH) return -1;
  // Everything that may fail comes first; the container changes only once
  // nothing can fail any more.
  m_index.fnReserve(m_arrEntries.size() + 1);
  const uint32_t nHash = fnHash(pName, nName);
  const size_t iSlot =
      m_index.fnProbe(nHash, [&](uint32_t i) { return fnNameIs(m_arrEntries[i].m_pRecord, pName, nName); });
  if (m_index.fnItemAt(iSlot) != CIndex::kNone) return -1;  // the name exists
  if (m_arrEntries.size() == m_arrEntries.capacity()) m_arrEntries.reserve(m_arrEntries.size() * 2 + 16);
  CEntry entry;
  entry.m_pRecord = fnNewRecord(pName, static_cast<uint32_t>(nName), NULL, 0);
  m_arrEntries.push_back(entry);
  m_index.fnPlace(iSlot, static_cast<uint32_t>(m_arrEntries.size() - 1), nHash);
  m_nLast = static_cast<long>(m_arrEntries.size() - 1);
  return m_nLast;
}

void CSSContainer::fnSetData(long nIndex, const void* pData, uint32_t nSize) {
  CEntry& entry = m_arrEntries[nIndex];
  // Writing the bytes an entry already holds (a save of values that did
  // not change) keeps its record where it is.
  const uint32_t nOld = fnGetDataSize(nIndex);
  if (nSize == nOld && zoSameBytes(fnGetData(nIndex), static_cast<const char*>(pData), nSize)) return;
  // The record made last (an entry just created, written for the first
  // time) takes its data where it is: its name is not copied again, and
  // the records of a new container lie end to end.
  const uint32_t nName = fnNameLength(entry.m_pRecord);
  if (static_cast<size_t>(nSize) <= static_cast<size_t>(-1) - 8 - nName) {
    char* pRecord = m_arena.fnResizeLast(entry.m_pRecord, 8 + static_cast<size_t>(nName) + nOld,
                                         8 + static_cast<size_t>(nName) + nSize);
    if (pRecord != NULL) {
      char* p = sfnWrite32(pRecord + 4 + nName, nSize);
      if (nSize != 0) memmove(p, pData, nSize);
      return;
    }
  }
  entry.m_pRecord = fnNewRecord(fnName(entry.m_pRecord), nName, pData, nSize);
}

void CSSContainer::fnRemove(const std::vector<bool>& arrDrop) {
  std::vector<CEntry> arrKept;
  arrKept.reserve(m_arrEntries.size());
  for (size_t i = 0; i < m_arrEntries.size(); i++)
    if (!arrDrop[i]) arrKept.push_back(m_arrEntries[i]);
  CIndex index;
  index.fnReserve(arrKept.size());
  // The names are unique: each goes into a free slot.
  for (size_t i = 0; i < arrKept.size(); i++) {
    const char* pRecord = arrKept[i].m_pRecord;
    const uint32_t nHash = fnHash(fnName(pRecord), fnNameLength(pRecord));
    index.fnPlace(index.fnProbe(nHash, [](uint32_t) { return false; }), static_cast<uint32_t>(i), nHash);
  }
  m_arrEntries.swap(arrKept);
  m_index = std::move(index);
  m_nLast = -1;
}

bool CSSContainer::fnSameNames(uint32_t iA, uint32_t iB) const {
  const char* pB = m_arrEntries[iB].m_pRecord;
  return fnNameIs(m_arrEntries[iA].m_pRecord, fnName(pB), fnNameLength(pB));
}

bool CSSContainer::fnParse(const char* pData, size_t nBody, uint32_t nCount) {
  m_arrEntries.reserve(nCount);
  m_index.fnReserve(nCount);
  // The slots of entries in file order are all over a large table: each is
  // fetched ahead of its insertion (the open's duplicate check inserted
  // 156,000 names into a 2 MB table, waiting for memory at each).
  auto fnSame = [this](uint32_t iA, uint32_t iB) { return fnSameNames(iA, iB); };
  CIndex::CFill<decltype(fnSame)> fill(m_index, fnSame);
  size_t nPos = SS_HEADER_SIZE;
  for (uint32_t i = 0; i < nCount; i++) {
    const char* pRecord = pData + nPos;
    if (nBody - nPos < 4) return false;
    const uint32_t nName = sfnRead32(pData + nPos);
    nPos += 4;
    if (nName > nBody - nPos) return false;
    nPos += nName;
    if (nBody - nPos < 4) return false;
    const uint32_t nData = sfnRead32(pData + nPos);
    nPos += 4;
    if (nData > nBody - nPos) return false;
    nPos += nData;
    m_arrEntries.emplace_back().m_pRecord = pRecord;
    if (!fill.fnAdd(i, fnHash(fnName(pRecord), nName))) return false;
  }
  if (!fill.fnFinish()) return false;
  return nPos == nBody;  // nothing may be left over
}

int CSSContainer::fnLoad(const char* pData, size_t nSize) {
  fnClear();
  if (nSize < sizeof g_szMagic - 1 || memcmp(pData, g_szMagic, sizeof g_szMagic - 1) != 0) return SS_LOAD_FOREIGN;
  if (nSize < SS_HEADER_SIZE + SS_CHECKSUM_SIZE) return SS_LOAD_DAMAGED;
  if (sfnRead32(pData + 8) != SS_FORMAT_VERSION) return SS_LOAD_DAMAGED;
  const size_t nBody = nSize - SS_CHECKSUM_SIZE;
  if (gfnChecksum(pData, nBody) != sfnRead64(pData + nBody)) return SS_LOAD_DAMAGED;
  // No entry takes fewer than its two lengths, so a count beyond what the
  // bytes could hold is damage, found before anything is reserved for it.
  const uint32_t nCount = sfnRead32(pData + 12);
  if (nCount > (nBody - SS_HEADER_SIZE) / SS_ENTRY_OVERHEAD || nCount >= SS_MAX_LENGTH) return SS_LOAD_DAMAGED;

  bool bOk = false;
  try {
    bOk = fnParse(pData, nBody, nCount);
  } catch (...) {
    fnClear();
    throw;
  }
  if (!bOk) {
    fnClear();
    return SS_LOAD_DAMAGED;
  }
  return SS_LOAD_OK;
}

size_t CSSContainer::fnImageSize() const {
  const size_t nMax = static_cast<size_t>(-1);
  size_t nSize = SS_HEADER_SIZE + SS_CHECKSUM_SIZE;
  for (const CEntry& entry : m_arrEntries) {
    size_t nRecord = fnRecordSize(entry.m_pRecord);
    if (nMax - nSize < nRecord) return 0;
    nSize += nRecord;
  }
  return nSize;
}

void CSSContainer::fnSerialise(char* pOut, size_t nSize) {
  char* p = pOut;
  memcpy(p, g_szMagic, sizeof g_szMagic - 1);
  p += sizeof g_szMagic - 1;
  p = sfnWrite32(p, SS_FORMAT_VERSION);
  p = sfnWrite32(p, static_cast<uint32_t>(m_arrEntries.size()));
  // Records that follow each other in memory (those of the image loaded or
  // adopted that no write replaced) go out in one copy. Each entry is
  // pointed at its record in the image as the walk passes it, so that
  // fnAdopt need not walk the image again.
  const size_t nEntries = m_arrEntries.size();
  for (size_t i = 0; i < nEntries;) {
    const char* pBegin = m_arrEntries[i].m_pRecord;
    const char* pEnd = pBegin + fnRecordSize(pBegin);
    m_arrEntries[i].m_pRecord = p;
    for (i++; i < nEntries && m_arrEntries[i].m_pRecord == pEnd; i++) {
      m_arrEntries[i].m_pRecord = p + (pEnd - pBegin);
      pEnd += fnRecordSize(pEnd);
    }
    memcpy(p, pBegin, static_cast<size_t>(pEnd - pBegin));
    p += pEnd - pBegin;
  }
  sfnWrite64(p, gfnChecksum(pOut, nSize - SS_CHECKSUM_SIZE));
  m_pSerialised = pOut;
}

void CSSContainer::fnAdopt(const char* pImage) {
  // The entries point into the image fnSerialise wrote; the same bytes
  // elsewhere take them along.
  if (pImage != m_pSerialised) {
    for (CEntry& entry : m_arrEntries) entry.m_pRecord = pImage + (entry.m_pRecord - m_pSerialised);
  }
  m_pSerialised = NULL;
  m_arena.fnClear();
}

}  // namespace zossfile
