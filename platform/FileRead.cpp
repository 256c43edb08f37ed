// platform/FileRead.cpp — a file read whole, into a buffer of exactly its
// size.
#include <string.h>

#include "FileInternal.h"
#include "SysInternal.h"

void CFileBytes::Assign(const char* p, size_t n) {
  std::unique_ptr<char[]> pNew(n > 0 ? new char[n] : NULL);
  if (n > 0) memcpy(pNew.get(), p, n);
  m_pData.swap(pNew);
  m_nSize = n;
}

// Reads everything from fd into *pData: nHint bytes (the size fstat gave)
// into a buffer of that size, not zero-filled, then a probe into a small
// stack buffer that finds the end, or the bytes of a file that grew since.
int zoReadAll(int fd, size_t nHint, CFileBytes* pData) {
  pData->Clear();
  std::unique_ptr<char[]> pBuf(nHint > 0 ? new char[nHint] : NULL);
  size_t nRoom = nHint, nSize = 0;
  for (;;) {
    if (nSize < nRoom) {
      ssize_t n = zoSysRead(fd, pBuf.get() + nSize, nRoom - nSize);
      if (n < 0) return ZO_FILE_IO;
      if (n == 0) break;
      nSize += static_cast<size_t>(n);
      continue;
    }
    char achProbe[4096];
    ssize_t n = zoSysRead(fd, achProbe, sizeof achProbe);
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
