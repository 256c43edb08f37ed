// platform/afx/AfxColl.h — CPtrArray, CStringArray and the CArray template.
//
// Growable arrays with the class library's growth rule: the first
// allocation holds the size asked for or the grow-by, whichever is more;
// when the room is full it grows by the grow-by, or with a grow-by of 0 (the
// default) by size/8 elements, at least 4 and at most 1024, or straight to
// the size asked for if that is more. Appended one at a time with a grow-by
// of 0 the room goes 1, 5, 9, ... New slots are zero-filled (empty strings).
//
// Storage comes from zoAlloc. A failed growth throws CMemoryException* and
// leaves the array as it was. Indexes are not checked: callers keep them in
// 0 .. GetSize()-1. One object is used by one thread at a time.
//
// A CArray moves a change stamp at every call that may change it (every
// member that writes, and each non-const access to an element, which hands
// out a reference to write through). No member reads or sets it back: the
// platform's CArrayWatch (ArrayWatch.h) reads it, so that an owner that
// keeps facts about the elements (an index) can tell whether anyone changed
// the array since it last looked.
#ifndef ZOUNDATA_PLATFORM_AFX_AFXCOLL_H_
#define ZOUNDATA_PLATFORM_AFX_AFXCOLL_H_

#include <stdint.h>
#include <string.h>

#include <new>
#include <type_traits>

#include "AfxString.h"

// The room an array of nMaxSize slots, holding nSize, grows to when it must
// hold nNewSize > nMaxSize elements; nGrowBy 0 (or -1) means automatic.
inline int zoArrayGrowTo(int nSize, int nMaxSize, int nNewSize, int nGrowBy) {
  if (nMaxSize == 0) return (nGrowBy > nNewSize) ? nGrowBy : nNewSize;
  if (nGrowBy <= 0) {
    nGrowBy = nSize / 8;
    nGrowBy = (nGrowBy < 4) ? 4 : ((nGrowBy > 1024) ? 1024 : nGrowBy);
  }
  int nNewMax = nMaxSize + nGrowBy;
  return (nNewSize > nNewMax) ? nNewSize : nNewMax;
}

class CArrayWatch;

// CArray<TYPE, ARG_TYPE> for plain types (ints, pointers): elements are
// moved with memcpy and new slots zero-filled.
template <class TYPE, class ARG_TYPE>
class CArray {
  static_assert(std::is_trivially_copyable<TYPE>::value, "CArray moves its elements' bytes");

 public:
  CArray() : m_pData(NULL), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0), m_nStamp(0) {}
  ~CArray() { zoFree(m_pData); }
  CArray(const CArray&) = delete;
  CArray& operator=(const CArray&) = delete;
  ZO_DECLARE_ALLOC()

  int GetSize() const { return m_nSize; }
  int GetCount() const { return m_nSize; }
  int GetUpperBound() const { return m_nSize - 1; }
  // Room allocated, in elements (for tests of the growth rule).
  int GetAllocSize() const { return m_nMaxSize; }

  TYPE GetAt(int nIndex) const { return m_pData[nIndex]; }
  void SetAt(int nIndex, ARG_TYPE newElement) {
    Touch();
    m_pData[nIndex] = newElement;
  }
  TYPE& ElementAt(int nIndex) {
    Touch();
    return m_pData[nIndex];
  }
  TYPE operator[](int nIndex) const { return m_pData[nIndex]; }
  TYPE& operator[](int nIndex) {
    Touch();
    return m_pData[nIndex];
  }
  const TYPE* GetData() const { return m_pData; }

  // Sets the size; growing zero-fills the new slots. nGrowBy -1 keeps the
  // current grow-by. A size of 0 frees the storage.
  void SetSize(int nNewSize, int nGrowBy = -1) {
    Touch();
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize <= 0) {
      zoFree(m_pData);
      m_pData = NULL;
      m_nSize = m_nMaxSize = 0;
    } else if (nNewSize <= m_nMaxSize) {
      if (nNewSize > m_nSize) memset(m_pData + m_nSize, 0, (nNewSize - m_nSize) * sizeof(TYPE));
      m_nSize = nNewSize;
    } else {
      int nNewMax = zoArrayGrowTo(m_nSize, m_nMaxSize, nNewSize, m_nGrowBy);
      TYPE* pNew = static_cast<TYPE*>(zoAlloc(static_cast<size_t>(nNewMax) * sizeof(TYPE)));
      if (m_nSize > 0) memcpy(pNew, m_pData, m_nSize * sizeof(TYPE));
      memset(pNew + m_nSize, 0, (nNewMax - m_nSize) * sizeof(TYPE));
      zoFree(m_pData);
      m_pData = pNew;
      m_nSize = nNewSize;
      m_nMaxSize = nNewMax;
    }
  }
  void SetAtGrow(int nIndex, ARG_TYPE newElement) {
    Touch();
    if (nIndex >= m_nSize) SetSize(nIndex + 1);
    m_pData[nIndex] = newElement;
  }
  // Appends; returns the new element's index.
  int Add(ARG_TYPE newElement) {
    int nIndex = m_nSize;
    SetAtGrow(nIndex, newElement);
    return nIndex;
  }
  void RemoveAt(int nIndex, int nCount = 1) {
    Touch();
    int nMoveCount = m_nSize - (nIndex + nCount);
    if (nMoveCount > 0) memmove(m_pData + nIndex, m_pData + nIndex + nCount, nMoveCount * sizeof(TYPE));
    m_nSize -= nCount;
  }
  void RemoveAll() { SetSize(0); }

 protected:
  TYPE* m_pData;   // the elements, or NULL before the first growth
  int m_nSize;     // elements in use
  int m_nMaxSize;  // elements allocated
  int m_nGrowBy;   // growth step; 0 = automatic (size/8 within 4..1024)

 private:
  friend class CArrayWatch;
  void Touch() { m_nStamp++; }

  uint64_t m_nStamp;  // calls that may have changed the array (64 bits: it never wraps)
};

// An array of void* (the store's entry lists).
class ZOPLATFORM_API CPtrArray : public CArray<void*, void*> {};

// An array of CString, growing by the same rule.
class ZOPLATFORM_API CStringArray {
 public:
  CStringArray();
  ~CStringArray();
  CStringArray(const CStringArray&) = delete;
  CStringArray& operator=(const CStringArray&) = delete;
  ZO_DECLARE_ALLOC()

  int GetSize() const { return m_nSize; }
  int GetCount() const { return m_nSize; }
  int GetUpperBound() const { return m_nSize - 1; }
  int GetAllocSize() const { return m_nMaxSize; }

  CString GetAt(int nIndex) const { return m_pData[nIndex]; }
  const CString& ElementAt(int nIndex) const { return m_pData[nIndex]; }
  CString& ElementAt(int nIndex) { return m_pData[nIndex]; }
  const CString& operator[](int nIndex) const { return m_pData[nIndex]; }
  CString& operator[](int nIndex) { return m_pData[nIndex]; }
  void SetAt(int nIndex, LPCTSTR newElement) { m_pData[nIndex] = newElement; }
  const CString* GetData() const { return m_pData; }
  CString* GetData() { return m_pData; }

  // As CArray::SetSize; strings cut off are freed.
  void SetSize(int nNewSize, int nGrowBy = -1);
  // Grows to hold nIndex if needed, then assigns. On failure (growth or the
  // copy) the array keeps its old size and contents.
  void SetAtGrow(int nIndex, LPCTSTR newElement);
  void SetAtGrow(int nIndex, const CString& newElement);
  int Add(LPCTSTR newElement);
  int Add(const CString& newElement);
  void RemoveAt(int nIndex, int nCount = 1);
  void RemoveAll();

 protected:
  CString* m_pData;  // the elements, or NULL before the first growth
  int m_nSize;       // elements in use
  int m_nMaxSize;    // elements allocated
  int m_nGrowBy;     // growth step; 0 = automatic
};

#endif  // ZOUNDATA_PLATFORM_AFX_AFXCOLL_H_
