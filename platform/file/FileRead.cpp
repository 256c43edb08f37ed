// platform/file/FileRead.cpp — a file read whole, into a buffer of exactly
// its size, on every platform: the POSIX and the Win32 read (each
// platform's zoReadAll) go through the same loop.
#include <string.h>

#include "FileInternal.h"
#include "SysCalls.h"

// nHint bytes are read into a buffer of that size, then a probe into a
// small stack buffer finds the end, or the bytes of a file that grew since.
int zoReadAllFrom(size_t nHint, CFileBytes* pData, long (*pfnRead)(void* pContext, char* p, size_t n), void* pContext) {
  return zoReadRestFrom(NULL, 0, nHint, pData, pfnRead, pContext);
}

int zoReadRestFrom(const char* pHead, size_t nHead, size_t nHint, CFileBytes* pData,
                   long (*pfnRead)(void* pContext, char* p, size_t n), void* pContext) {
  auto fnRead = [pfnRead, pContext](char* p, size_t n) { return pfnRead(pContext, p, n); };
  pData->fnClear();
  if (nHint < nHead) nHint = nHead;
  std::unique_ptr<char[]> pBuf(nHint > 0 ? new char[nHint] : NULL);
  zoAdviseLarge(pBuf.get(), nHint);
  if (nHead > 0) memcpy(pBuf.get(), pHead, nHead);
  size_t nRoom = nHint, nSize = nHead;
  for (;;) {
    if (nSize < nRoom) {
      long n = fnRead(pBuf.get() + nSize, nRoom - nSize);
      if (n < 0) return ZO_FILE_IO;
      if (n == 0) break;
      nSize += static_cast<size_t>(n);
      continue;
    }
    char achProbe[4096];
    long n = fnRead(achProbe, sizeof achProbe);
    if (n < 0) return ZO_FILE_IO;
    if (n == 0) break;
    // The file grew: room for twice as much, then read on.
    size_t nGrown = nRoom * 2 + static_cast<size_t>(n);
    std::unique_ptr<char[]> pNew(new char[nGrown]);
    if (nSize > 0) memcpy(pNew.get(), pBuf.get(), nSize);
    memcpy(pNew.get() + nSize, achProbe, static_cast<size_t>(n));
    nSize += static_cast<size_t>(n);
    pBuf.swap(pNew);
    nRoom = nGrown;
  }
  pData->m_pData.swap(pBuf);
  pData->m_nSize = nSize;
  return ZO_FILE_OK;
}

int zoReadSameAs(const char* pKept, size_t nKept, size_t nHint, CFileBytes* pData,
                 long (*pfnRead)(void* pContext, char* p, size_t n), void* pContext) {
  pData->fnClear();
  // Compared a piece at a time through a buffer on the stack: a file that
  // is what the caller kept costs no buffer of its size.
  char achPiece[16384];
  size_t nSame = 0;
  for (;;) {
    const long n = pfnRead(pContext, achPiece, sizeof achPiece);
    if (n < 0) return ZO_FILE_IO;
    if (n == 0) break;
    const size_t nPiece = static_cast<size_t>(n);
    if (nPiece > nKept - nSame || memcmp(achPiece, pKept + nSame, nPiece) != 0) {
      // It differs: the bytes so far (the caller's up to here, then the
      // piece) and the rest of the file are its bytes.
      std::unique_ptr<char[]> pHead(new char[nSame + nPiece]);
      if (nSame > 0) memcpy(pHead.get(), pKept, nSame);
      memcpy(pHead.get() + nSame, achPiece, nPiece);
      const int nResult = zoReadRestFrom(pHead.get(), nSame + nPiece, nHint, pData, pfnRead, pContext);
      return nResult == ZO_FILE_OK ? 0 : nResult;
    }
    nSame += nPiece;
  }
  if (nSame == nKept) return 1;
  // Shorter than what was kept: its bytes are the caller's first ones.
  pData->fnAssign(pKept, nSame);
  return 0;
}
