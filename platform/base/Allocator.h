// platform/base/Allocator.h — the platform allocator, through which every
// allocation of the platform's types and of the library's own objects goes.
//
// zoAlloc throws the class library's CMemoryException* when memory runs
// out or a test armed a fault there (TestSeams.h); it never lets
// std::bad_alloc out. Tests can make the k-th allocation from now fail, to
// walk every guarded path. The fault counter is process-wide and
// thread-safe.
#ifndef ZOUNDATA_PLATFORM_BASE_ALLOCATOR_H_
#define ZOUNDATA_PLATFORM_BASE_ALLOCATOR_H_

#include <stddef.h>

#include "WinTypes.h"

// Allocates nSize bytes (a size of 0 gives a valid, unique block).
// Throws CMemoryException* on failure or on an injected fault.
ZOPLATFORM_API void* zoAlloc(size_t nSize);
// Frees a block from zoAlloc; NULL is ignored.
ZOPLATFORM_API void zoFree(void* p);

// Class-level operators that route an object's own allocation through
// zoAlloc; put ZO_DECLARE_ALLOC() in a class body.
#define ZO_DECLARE_ALLOC()                                           \
  static void* operator new(size_t nSize) { return zoAlloc(nSize); } \
  static void operator delete(void* p) { zoFree(p); }

#endif  // ZOUNDATA_PLATFORM_BASE_ALLOCATOR_H_
