// platform/afx/AfxException.cpp — the exception classes, and the platform
// allocator, which throws the memory exception when the heap (or a test's
// armed fault) refuses a block.
#include <stdlib.h>

#include "AfxException.h"
#include "SysCalls.h"

namespace {

// The one memory exception, thrown by pointer; Delete() leaves it alone.
CMemoryException g_memoryException(FALSE);

}  // namespace

CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}

CException::~CException() {}

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

CMemoryException::CMemoryException(BOOL bAutoDelete) : CException(bAutoDelete) {}

CMemoryException::~CMemoryException() {}

void AfxThrowMemoryException() { throw static_cast<CMemoryException*>(&g_memoryException); }

void* zoAlloc(size_t nSize) {
  void* p = zoHeapAlloc(nSize);
  if (p == NULL) AfxThrowMemoryException();
  return p;
}

void zoFree(void* p) { free(p); }
