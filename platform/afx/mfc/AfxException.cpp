// platform/afx/mfc/AfxException.cpp — the platform allocator when the class
// library is MFC: a block from the heap (zoHeapAlloc, counted and failed
// where a test armed a fault), or MFC's memory exception.
#include <stdlib.h>

#include "AfxException.h"
#include "SysCalls.h"

void* zoAlloc(size_t nSize) {
  void* p = zoHeapAlloc(nSize);
  if (p == NULL) AfxThrowMemoryException();
  return p;
}

void zoFree(void* p) { free(p); }
