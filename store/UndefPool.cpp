// store/UndefPool.cpp — the entries' memory.
#include "StdAfx.h"
#include "UndefPool.h"

#include <string.h>

namespace {

// The first block of a size class, and the largest: blocks double from one
// to the other, so a small store takes little and a large one few blocks.
const size_t kFirstBlock = 2 * 1024;
const size_t kLargestBlock = 64 * 1024;

}  // namespace

CUndefPool::CUndefPool()
    : m_pBlocks(NULL),
      m_nBlocks(0),
      m_nBlockRoom(0),
      m_nLastBlock(0),
      m_pTextBlocks(NULL),
      m_pTextNext(NULL),
      m_nTextFree(0),
      m_nNextTextBlock(kFirstBlock) {
  memset(static_cast<void*>(m_arrClasses), 0, sizeof m_arrClasses);
}

CUndefPool::~CUndefPool() {
  for (int i = 0; i < m_nBlocks; i++) zoFree(m_pBlocks[i].m_pBegin);
  zoFree(m_pBlocks);
  while (m_pTextBlocks != NULL) {
    void* pNext;
    memcpy(&pNext, m_pTextBlocks, sizeof pNext);
    zoFree(m_pTextBlocks);
    m_pTextBlocks = pNext;
  }
}

void CUndefPool::fnAddTextBlock() {
  // The link to the older blocks comes first, then the texts; the rest of
  // the block before (less than one more text) is left unused.
  const size_t nBytes = m_nNextTextBlock;
  char* pBlock = static_cast<char*>(zoAlloc(nBytes));
  memcpy(pBlock, &m_pTextBlocks, sizeof m_pTextBlocks);
  m_pTextBlocks = pBlock;
  m_pTextNext = pBlock + sizeof m_pTextBlocks;
  m_nTextFree = nBytes - sizeof m_pTextBlocks;
  if (m_nNextTextBlock < kLargestBlock) m_nNextTextBlock *= 2;
}

int CUndefPool::fnClassOf(size_t nSize) {
  for (int i = 0; i < MAX_CLASSES; i++) {
    CClass& cls = m_arrClasses[i];
    if (cls.m_nSize == nSize) return i;
    if (cls.m_nSize == 0) {
      cls.m_nSize = nSize;
      cls.m_nNextBlock = kFirstBlock;
      return i;
    }
  }
  return -1;
}

int CUndefPool::fnBlockOf(const void* p) const {
  const char* pch = static_cast<const char*>(p);
  // Entries are given back mostly in the order they were made (a release
  // goes front to back), so the block found last is tried first.
  if (m_nLastBlock < m_nBlocks && pch >= m_pBlocks[m_nLastBlock].m_pBegin && pch < m_pBlocks[m_nLastBlock].m_pEnd)
    return m_nLastBlock;
  int nLow = 0, nHigh = m_nBlocks - 1;
  while (nLow <= nHigh) {
    int nMid = (nLow + nHigh) / 2;
    const CBlock& block = m_pBlocks[nMid];
    if (pch < block.m_pBegin) {
      nHigh = nMid - 1;
    } else if (pch >= block.m_pEnd) {
      nLow = nMid + 1;
    } else {
      m_nLastBlock = nMid;
      return nMid;
    }
  }
  return -1;
}

void CUndefPool::fnAddBlock(int nClass) {
  CClass& cls = m_arrClasses[nClass];
  // Room in the block list first, then the block: either may throw, and
  // neither changes the pool before both are there.
  if (m_nBlocks == m_nBlockRoom) {
    int nRoom = m_nBlockRoom == 0 ? 16 : m_nBlockRoom * 2;
    CBlock* pBlocks = static_cast<CBlock*>(zoAlloc(static_cast<size_t>(nRoom) * sizeof(CBlock)));
    if (m_nBlocks > 0) memcpy(static_cast<void*>(pBlocks), m_pBlocks, static_cast<size_t>(m_nBlocks) * sizeof(CBlock));
    zoFree(m_pBlocks);
    m_pBlocks = pBlocks;
    m_nBlockRoom = nRoom;
  }
  size_t nBytes = cls.m_nNextBlock;
  if (nBytes < cls.m_nSize) nBytes = cls.m_nSize;
  char* pBegin = static_cast<char*>(zoAlloc(nBytes));
  CBlock block = {pBegin, pBegin + nBytes - nBytes % cls.m_nSize, nClass};
  int nAt = m_nBlocks;
  while (nAt > 0 && m_pBlocks[nAt - 1].m_pBegin > pBegin) {
    m_pBlocks[nAt] = m_pBlocks[nAt - 1];
    nAt--;
  }
  m_pBlocks[nAt] = block;
  m_nBlocks++;
  cls.m_pNext = block.m_pBegin;
  cls.m_pEnd = block.m_pEnd;
  if (cls.m_nNextBlock < kLargestBlock) cls.m_nNextBlock *= 2;
}

void* CUndefPool::fnAlloc(size_t nSize) {
  int nClass = (nSize <= MAX_SIZE) ? fnClassOf(nSize) : -1;
  // Sizes the pool does not serve come from the platform allocator, as
  // before; fnFree does not know them and leaves them to zoFree.
  if (nClass < 0) return zoAlloc(nSize);
  CClass& cls = m_arrClasses[nClass];
  if (cls.m_pFree != NULL) {
    void* p = cls.m_pFree;
    memcpy(&cls.m_pFree, p, sizeof(void*));
    return p;
  }
  if (cls.m_pNext == cls.m_pEnd) fnAddBlock(nClass);
  void* p = cls.m_pNext;
  cls.m_pNext += cls.m_nSize;
  return p;
}

BOOL CUndefPool::fnFree(void* p) {
  int nBlock = fnBlockOf(p);
  if (nBlock < 0) return FALSE;
  CClass& cls = m_arrClasses[m_pBlocks[nBlock].m_nClass];
  memcpy(p, &cls.m_pFree, sizeof(void*));
  cls.m_pFree = p;
  return TRUE;
}
