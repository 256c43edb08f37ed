// platform/FileRead.cpp — a file read whole, into a buffer of exactly its
// size, on every platform: the POSIX and the Win32 read each go through
// the same loop.
#include <string.h>

#include "AfxException.h"
#include "FileInternal.h"
#include "SysInternal.h"

#ifdef _WIN32
#include "SysWin32.h"
#endif

namespace {

// Reads everything that fnRead gives into *pData: nHint bytes (the size the
// file had) into a buffer of that size, not zero-filled, then a probe into
// a small stack buffer that finds the end, or the bytes of a file that grew
// since. fnRead(p, n) returns the bytes read, 0 at the end, <0 on failure.
template <class FnRead>
int sfnReadAll(size_t nHint, CFileBytes* pData, FnRead fnRead) {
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

}  // namespace

#ifndef _WIN32
int zoReadAll(int fd, size_t nHint, CFileBytes* pData) {
  return sfnReadAll(nHint, pData, [fd](char* p, size_t n) { return static_cast<long>(zoSysRead(fd, p, n)); });
}
#else
int zoReadAll(void* hFile, size_t nHint, CFileBytes* pData) {
  return sfnReadAll(nHint, pData, [hFile](char* p, size_t n) {
    return zoSysReadFile(hFile, p, n < (1u << 30) ? static_cast<DWORD>(n) : (1u << 30));
  });
}
#endif
