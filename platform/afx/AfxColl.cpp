// platform/afx/AfxColl.cpp — CStringArray.
//
// Slots 0 .. m_nSize-1 hold constructed strings; the room beyond holds raw
// storage. Strings are moved between slots with memcpy, and each moved one
// is then told its new place (a short text lives inside the object).
#include <string.h>

#include <new>

#include "AfxColl.h"

namespace {

// Exchanges two strings without allocating.
void sfnSwapStrings(CString& str1, CString& str2) {
  alignas(CString) unsigned char achTmp[sizeof(CString)];
  memcpy(achTmp, static_cast<void*>(&str1), sizeof(CString));
  memcpy(static_cast<void*>(&str1), static_cast<void*>(&str2), sizeof(CString));
  memcpy(static_cast<void*>(&str2), achTmp, sizeof(CString));
  str1.fnMoved(&str2);
  str2.fnMoved(&str1);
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
    if (m_nSize > 0) memcpy(static_cast<void*>(pNew), static_cast<void*>(m_pData), m_nSize * sizeof(CString));
    for (int i = 0; i < m_nSize; i++) pNew[i].fnMoved(&m_pData[i]);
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
  // array when it fails; the swap that follows cannot fail.
  CString str(newElement);
  if (nIndex >= m_nSize) SetSize(nIndex + 1);
  sfnSwapStrings(m_pData[nIndex], str);
}

void CStringArray::SetAtGrow(int nIndex, const CString& newElement) {
  CString str(newElement);
  if (nIndex >= m_nSize) SetSize(nIndex + 1);
  sfnSwapStrings(m_pData[nIndex], str);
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
  int nMoveCount = m_nSize - (nIndex + nCount);
  if (nMoveCount > 0)
    memmove(static_cast<void*>(m_pData + nIndex), static_cast<void*>(m_pData + nIndex + nCount),
            nMoveCount * sizeof(CString));
  for (int i = nIndex; i < nIndex + nMoveCount; i++) m_pData[i].fnMoved(&m_pData[i + nCount]);
  m_nSize -= nCount;
}

void CStringArray::RemoveAll() { SetSize(0); }
