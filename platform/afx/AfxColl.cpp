// platform/afx/AfxColl.cpp — CStringArray.
//
// Slots 0 .. m_nSize-1 hold constructed strings; the room beyond holds raw
// storage. A string changes slots as C++ relocates an object: it is moved
// into the new slot (CString's move constructor, which cannot fail) and the
// old slot's string, now empty, is destroyed.
#include <new>
#include <type_traits>
#include <utility>

#include "AfxColl.h"

static_assert(std::is_nothrow_move_constructible<CString>::value && std::is_nothrow_move_assignable<CString>::value,
              "CStringArray relocates its strings by moving them, which must not fail half way");

namespace {

// Moves the string at pFrom into the raw slot pTo, and ends the one at pFrom.
inline void sfnRelocate(CString* pTo, CString* pFrom) {
  ::new (static_cast<void*>(pTo)) CString(std::move(*pFrom));
  pFrom->~CString();
}

}  // namespace

CStringArray::CStringArray() : m_pData(NULL), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}

CStringArray::~CStringArray() { RemoveAll(); }

void CStringArray::SetSize(int nNewSize, int nGrowBy) {
  if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
  if (nNewSize <= 0) {
    for (int i = 0; i < m_nSize; i++) m_pData[i].~CString();
    zoFree(m_pData);
    m_pData = NULL;
    m_nSize = m_nMaxSize = 0;
    return;
  }
  if (nNewSize > m_nMaxSize) {
    int nNewMax = zoArrayGrowTo(m_nSize, m_nMaxSize, nNewSize, m_nGrowBy);
    CString* pNew = static_cast<CString*>(zoAlloc(static_cast<size_t>(nNewMax) * sizeof(CString)));
    for (int i = 0; i < m_nSize; i++) sfnRelocate(&pNew[i], &m_pData[i]);
    zoFree(m_pData);
    m_pData = pNew;
    m_nMaxSize = nNewMax;
  }
  for (int i = m_nSize; i < nNewSize; i++) new (&m_pData[i]) CString();
  for (int i = nNewSize; i < m_nSize; i++) m_pData[i].~CString();
  m_nSize = nNewSize;
}

void CStringArray::SetAtGrow(int nIndex, LPCTSTR newElement) {
  // The copy is made first, the growth second, and neither changes the
  // array when it fails; the move that follows cannot fail.
  CString str(newElement);
  if (nIndex >= m_nSize) SetSize(nIndex + 1);
  m_pData[nIndex] = std::move(str);
}

void CStringArray::SetAtGrow(int nIndex, const CString& newElement) {
  CString str(newElement);
  if (nIndex >= m_nSize) SetSize(nIndex + 1);
  m_pData[nIndex] = std::move(str);
}

int CStringArray::Add(LPCTSTR newElement) {
  int nIndex = m_nSize;
  SetAtGrow(nIndex, newElement);
  return nIndex;
}

int CStringArray::Add(const CString& newElement) {
  int nIndex = m_nSize;
  SetAtGrow(nIndex, newElement);
  return nIndex;
}

void CStringArray::RemoveAt(int nIndex, int nCount) {
  if (nCount <= 0) return;
  for (int i = nIndex; i < nIndex + nCount; i++) m_pData[i].~CString();
  // Front to back, each string behind the gap moves into the slot nCount
  // before it, which was ended just before.
  for (int i = nIndex + nCount; i < m_nSize; i++) sfnRelocate(&m_pData[i - nCount], &m_pData[i]);
  m_nSize -= nCount;
}

void CStringArray::RemoveAll() { SetSize(0); }
