// platform/base/Allocator.cpp — the platform allocator, which fails where a
// test armed a fault (SeamState.h) and throws the class library's memory
// exception (AfxThrowMemoryException) when it fails.
#include <stdlib.h>

#include <atomic>

#include "AfxException.h"
#include "Allocator.h"
#include "SeamState.h"
#include "SysCalls.h"

std::atomic<long> g_zoAllocCount(0);
std::atomic<long> g_zoAllocFailAfter(0);

namespace {

// TRUE when this call is the one an armed fault is waiting for.
BOOL sfnFaultHit() {
  long n = g_zoAllocFailAfter.load(std::memory_order_relaxed);
  while (n > 0) {
    if (g_zoAllocFailAfter.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) return (n == 1) ? TRUE : FALSE;
  }
  return FALSE;
}

}  // namespace

void* zoAlloc(size_t nSize) {
  // Counted with a plain load and store, not a locked add: exact for one
  // thread, and calls racing on several threads may count once.
  g_zoAllocCount.store(g_zoAllocCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (sfnFaultHit()) AfxThrowMemoryException();
  void* p = malloc(nSize != 0 ? nSize : 1);
  if (p == NULL) AfxThrowMemoryException();
  if (nSize >= ZO_LARGE_BUFFER) zoAdviseLarge(p, nSize);
  return p;
}

void zoFree(void* p) { free(p); }
