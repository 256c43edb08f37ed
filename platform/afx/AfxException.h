// platform/afx/AfxException.h — CException, CMemoryException and the allocator.
//
// Every allocation made by the platform's types and by the library's own
// objects goes through zoAlloc. When it fails, it throws a CMemoryException*
// (never std::bad_alloc); the catcher releases it with Delete(). The memory
// exception is a preallocated object, so throwing it needs no memory.
//
// Tests can make the k-th allocation from now fail, to walk every guarded
// path (TestSeams.h, linked into test programs only). The fault counter is
// process-wide and thread-safe.
#ifndef ZOUNDATA_PLATFORM_AFX_AFXEXCEPTION_H_
#define ZOUNDATA_PLATFORM_AFX_AFXEXCEPTION_H_

#include "WinTypes.h"

class ZOPLATFORM_API CException {
 public:
  // bAutoDelete: TRUE when Delete() should free the object (heap objects).
  explicit CException(BOOL bAutoDelete = TRUE);
  virtual ~CException();
  // Releases a caught exception: deletes it when it was allocated for this
  // throw, does nothing for a preallocated one.
  void Delete();

 protected:
  BOOL m_bAutoDelete;  // Delete() frees the object
};

class ZOPLATFORM_API CMemoryException : public CException {
 public:
  explicit CMemoryException(BOOL bAutoDelete = TRUE);
  ~CMemoryException() override;
};

// Throws the preallocated CMemoryException*. Never returns.
[[noreturn]] ZOPLATFORM_API void AfxThrowMemoryException();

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

#endif  // ZOUNDATA_PLATFORM_AFX_AFXEXCEPTION_H_
