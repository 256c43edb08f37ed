// tests/support/ReplacedNew.h — the forms of the global allocation functions
// that follow a test program's own operator new(size_t): the array and
// nothrow forms call it, and every delete frees what it took from malloc.
// A sanitizer's run-time would otherwise serve the forms the program does
// not replace itself, and free what malloc never gave it.
//
// Include it in the one file of the program that defines
//   void* operator new(size_t nSize)
// (with malloc, throwing std::bad_alloc on failure), after that definition.
#ifndef ZOUNDATA_TESTS_SUPPORT_REPLACEDNEW_H_
#define ZOUNDATA_TESTS_SUPPORT_REPLACEDNEW_H_

#include <stdlib.h>

#include <new>

#include "Compiler.h"

ZO_NOINLINE void* operator new[](size_t nSize) { return operator new(nSize); }
void* operator new(size_t nSize, const std::nothrow_t&) noexcept {
  try {
    return operator new(nSize);
  } catch (std::bad_alloc&) {
    return NULL;
  }
}
void* operator new[](size_t nSize, const std::nothrow_t& tag) noexcept { return operator new(nSize, tag); }
ZO_NOINLINE void operator delete(void* p) noexcept { free(p); }
ZO_NOINLINE void operator delete(void* p, size_t) noexcept { free(p); }
ZO_NOINLINE void operator delete[](void* p) noexcept { free(p); }
ZO_NOINLINE void operator delete[](void* p, size_t) noexcept { free(p); }

#endif  // ZOUNDATA_TESTS_SUPPORT_REPLACEDNEW_H_
