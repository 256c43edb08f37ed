// platform/AfxException.cpp — the exception classes and the allocator with
// its fault seam.
#include <stdlib.h>

#include <atomic>

#include "AfxException.h"

namespace {

std::atomic<long> g_nAllocCount(0);  // zoAlloc calls since start-up
std::atomic<long> g_nFailAfter(0);   // calls left until the armed fault; 0 = none

// The one memory exception, thrown by pointer; Delete() leaves it alone.
CMemoryException g_memoryException(FALSE);

// TRUE when this call is the one an armed fault is waiting for.
BOOL fnFaultHit() {
  long n = g_nFailAfter.load(std::memory_order_relaxed);
  while (n > 0) {
    if (g_nFailAfter.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) return (n == 1) ? TRUE : FALSE;
  }
  return FALSE;
}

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
  g_nAllocCount.fetch_add(1, std::memory_order_relaxed);
  if (fnFaultHit()) AfxThrowMemoryException();
  void* p = malloc(nSize != 0 ? nSize : 1);
  if (p == NULL) AfxThrowMemoryException();
  return p;
}

void zoFree(void* p) { free(p); }

void zoFailAllocAfter(long nAfter) { g_nFailAfter.store(nAfter > 0 ? nAfter : 0, std::memory_order_release); }

BOOL zoAllocFaultPending() { return g_nFailAfter.load(std::memory_order_acquire) > 0 ? TRUE : FALSE; }

long zoAllocCount() { return g_nAllocCount.load(std::memory_order_relaxed); }
