// platform/afx/AfxException.cpp — the exception classes.
#include "AfxException.h"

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
