// platform/file/FileRead.cpp — a file read whole, into a buffer of exactly
// its size, on every platform: the POSIX and the Win32 read (each
// platform's zoReadAll) go through the same loop.
#include <string.h>

#include "FileInternal.h"
#include "SysCalls.h"

// nHint bytes are read into a buffer of that size, then a probe into a
// small stack buffer finds the end, or the bytes of a file that grew since.
int zoReadAllFrom(size_t nHint, CFileBytes* pData, long (*pfnRead)(void* pContext, char* p, size_t n), void* pContext) {
  auto fnRead = [pfnRead, pContext](char* p, size_t n) { return pfnRead(pContext, p, n); };
  pData->fnClear();
  std::unique_ptr<char[]> pBuf(nHint > 0 ? new char[nHint] : NULL);
  zoAdviseLarge(pBuf.get(), nHint);
  size_t nRoom = nHint, nSize = 0;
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
