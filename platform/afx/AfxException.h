// platform/afx/AfxException.h — CException and CMemoryException, and the
// platform allocator (Allocator.h) that throws the latter.
//
// Every allocation made by the platform's types and by the library's own
// objects goes through zoAlloc. When it fails, it throws a CMemoryException*
// (never std::bad_alloc); the catcher releases it with Delete(). The memory
// exception is a preallocated object, so throwing it needs no memory.
#ifndef ZOUNDATA_PLATFORM_AFX_AFXEXCEPTION_H_
#define ZOUNDATA_PLATFORM_AFX_AFXEXCEPTION_H_

#include "Allocator.h"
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

#endif  // ZOUNDATA_PLATFORM_AFX_AFXEXCEPTION_H_
