// ssfile/SSContainer.cpp — the container's in-memory index and its format.
#include "SSContainer.h"

#include <string.h>

#include <xxhash.h>

namespace zossfile {

const char g_szMagic[9] = "ZOSSFILE";

namespace {

uint32_t gfnRead32(const char* p) {
  const unsigned char* pb = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(pb[0]) | static_cast<uint32_t>(pb[1]) << 8 |
         static_cast<uint32_t>(pb[2]) << 16 | static_cast<uint32_t>(pb[3]) << 24;
}

uint64_t gfnRead64(const char* p) {
  return static_cast<uint64_t>(gfnRead32(p)) | static_cast<uint64_t>(gfnRead32(p + 4)) << 32;
}

char* gfnWrite32(char* p, uint32_t n) {
  p[0] = static_cast<char>(n & 0xFF);
  p[1] = static_cast<char>((n >> 8) & 0xFF);
  p[2] = static_cast<char>((n >> 16) & 0xFF);
  p[3] = static_cast<char>((n >> 24) & 0xFF);
  return p + 4;
}

char* gfnWrite64(char* p, uint64_t n) {
  p = gfnWrite32(p, static_cast<uint32_t>(n & 0xFFFFFFFFu));
  return gfnWrite32(p, static_cast<uint32_t>(n >> 32));
}

uint64_t gfnHash(const char* pName, size_t nName) { return XXH3_64bits(pName, nName); }

}  // namespace

CSSContainer::CSSContainer() : m_nMask(0) {}

const char* CSSContainer::fnName(const CEntry& entry) const {
  return entry.m_pName != NULL ? entry.m_pName : entry.m_strName.data();
}

const char* CSSContainer::fnGetData(long nIndex) const {
  const CEntry& entry = m_arrEntries[nIndex];
  return entry.m_pData != NULL ? entry.m_pData : entry.m_strData.data();
}

void CSSContainer::fnClear() {
  std::vector<CEntry>().swap(m_arrEntries);
  std::vector<uint32_t>().swap(m_arrSlots);
  m_nMask = 0;
}

void CSSContainer::fnReserve(size_t nCount) {
  size_t nSlots = 16;
  while (nSlots / 2 < nCount) nSlots *= 2;
  if (nSlots <= m_arrSlots.size()) return;
  std::vector<uint32_t> arrSlots(nSlots, 0);
  size_t nMask = nSlots - 1;
  for (size_t i = 0; i < m_arrEntries.size(); i++) {
    size_t nSlot = static_cast<size_t>(m_arrEntries[i].m_nHash) & nMask;
    while (arrSlots[nSlot] != 0) nSlot = (nSlot + 1) & nMask;
    arrSlots[nSlot] = static_cast<uint32_t>(i + 1);
  }
  m_arrSlots.swap(arrSlots);
  m_nMask = nMask;
}

long CSSContainer::fnInsert(uint32_t nIndex) {
  const CEntry& entry = m_arrEntries[nIndex];
  const char* pName = fnName(entry);
  size_t nSlot = static_cast<size_t>(entry.m_nHash) & m_nMask;
  while (m_arrSlots[nSlot] != 0) {
    const CEntry& other = m_arrEntries[m_arrSlots[nSlot] - 1];
    if (other.m_nHash == entry.m_nHash && other.m_nName == entry.m_nName &&
        memcmp(fnName(other), pName, entry.m_nName) == 0)
      return -1;
    nSlot = (nSlot + 1) & m_nMask;
  }
  m_arrSlots[nSlot] = nIndex + 1;
  return nIndex;
}

long CSSContainer::fnFind(const char* pName, size_t nName) const {
  if (m_arrEntries.empty() || nName > SS_MAX_LENGTH) return -1;
  uint64_t nHash = gfnHash(pName, nName);
  size_t nSlot = static_cast<size_t>(nHash) & m_nMask;
  while (m_arrSlots[nSlot] != 0) {
    const CEntry& entry = m_arrEntries[m_arrSlots[nSlot] - 1];
    if (entry.m_nHash == nHash && entry.m_nName == nName &&
        memcmp(fnName(entry), pName, nName) == 0)
      return static_cast<long>(m_arrSlots[nSlot] - 1);
    nSlot = (nSlot + 1) & m_nMask;
  }
  return -1;
}

bool CSSContainer::fnCreate(const char* pName, size_t nName) {
  // The slot table stores index + 1 in 32 bits, so the last count is kept
  // free; the count field of the format could not say more anyway.
  if (nName > SS_MAX_LENGTH || m_arrEntries.size() >= SS_MAX_LENGTH) return false;
  fnReserve(m_arrEntries.size() + 1);
  CEntry entry;
  entry.m_pName = NULL;
  entry.m_pData = NULL;
  entry.m_nName = static_cast<uint32_t>(nName);
  entry.m_nData = 0;
  entry.m_nHash = gfnHash(pName, nName);
  entry.m_strName.assign(pName, nName);
  m_arrEntries.push_back(std::move(entry));
  fnInsert(static_cast<uint32_t>(m_arrEntries.size() - 1));
  return true;
}

void CSSContainer::fnSetData(long nIndex, const void* pData, uint32_t nSize) {
  CEntry& entry = m_arrEntries[nIndex];
  if (nSize == 0)
    entry.m_strData.clear();
  else
    entry.m_strData.assign(static_cast<const char*>(pData), nSize);
  entry.m_pData = NULL;
  entry.m_nData = nSize;
}

bool CSSContainer::fnParse(const char* pData, size_t nBody, uint32_t nCount) {
  m_arrEntries.reserve(nCount);
  fnReserve(nCount);
  size_t nPos = SS_HEADER_SIZE;
  for (uint32_t i = 0; i < nCount; i++) {
    CEntry entry;
    if (nBody - nPos < 4) return false;
    entry.m_nName = gfnRead32(pData + nPos);
    nPos += 4;
    if (entry.m_nName > nBody - nPos) return false;
    entry.m_pName = pData + nPos;
    nPos += entry.m_nName;
    if (nBody - nPos < 4) return false;
    entry.m_nData = gfnRead32(pData + nPos);
    nPos += 4;
    if (entry.m_nData > nBody - nPos) return false;
    entry.m_pData = pData + nPos;
    nPos += entry.m_nData;
    entry.m_nHash = gfnHash(entry.m_pName, entry.m_nName);
    m_arrEntries.push_back(std::move(entry));
    if (fnInsert(i) < 0) return false;  // a name seen before
  }
  return nPos == nBody;  // nothing may be left over
}

int CSSContainer::fnLoad(const char* pData, size_t nSize) {
  fnClear();
  if (nSize < sizeof g_szMagic - 1 || memcmp(pData, g_szMagic, sizeof g_szMagic - 1) != 0)
    return SS_LOAD_FOREIGN;
  if (nSize < SS_HEADER_SIZE + SS_CHECKSUM_SIZE) return SS_LOAD_DAMAGED;
  if (gfnRead32(pData + 8) != SS_FORMAT_VERSION) return SS_LOAD_DAMAGED;
  const size_t nBody = nSize - SS_CHECKSUM_SIZE;
  if (XXH3_64bits(pData, nBody) != gfnRead64(pData + nBody)) return SS_LOAD_DAMAGED;
  // No entry takes fewer than its two lengths, so a count beyond what the
  // bytes could hold is damage, found before anything is reserved for it.
  const uint32_t nCount = gfnRead32(pData + 12);
  if (nCount > (nBody - SS_HEADER_SIZE) / SS_ENTRY_OVERHEAD || nCount >= SS_MAX_LENGTH)
    return SS_LOAD_DAMAGED;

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
    size_t nEntry = SS_ENTRY_OVERHEAD + static_cast<size_t>(entry.m_nName) + entry.m_nData;
    if (nEntry < SS_ENTRY_OVERHEAD || nMax - nSize < nEntry) return 0;
    nSize += nEntry;
  }
  return nSize;
}

void CSSContainer::fnSerialise(char* pOut, size_t nSize) const {
  char* p = pOut;
  memcpy(p, g_szMagic, sizeof g_szMagic - 1);
  p += sizeof g_szMagic - 1;
  p = gfnWrite32(p, SS_FORMAT_VERSION);
  p = gfnWrite32(p, static_cast<uint32_t>(m_arrEntries.size()));
  for (size_t i = 0; i < m_arrEntries.size(); i++) {
    const CEntry& entry = m_arrEntries[i];
    p = gfnWrite32(p, entry.m_nName);
    if (entry.m_nName != 0) memcpy(p, fnName(entry), entry.m_nName);
    p += entry.m_nName;
    p = gfnWrite32(p, entry.m_nData);
    if (entry.m_nData != 0) memcpy(p, fnGetData(static_cast<long>(i)), entry.m_nData);
    p += entry.m_nData;
  }
  gfnWrite64(p, XXH3_64bits(pOut, nSize - SS_CHECKSUM_SIZE));
}

void CSSContainer::fnAdopt(const char* pImage) {
  const char* p = pImage + SS_HEADER_SIZE;
  for (CEntry& entry : m_arrEntries) {
    p += 4;
    entry.m_pName = p;
    p += entry.m_nName + 4;
    entry.m_pData = p;
    p += entry.m_nData;
    std::string().swap(entry.m_strName);
    std::string().swap(entry.m_strData);
  }
}

}  // namespace zossfile
