// store/UndefItem.cpp — the store's entries: construction and the lists'
// guarded appends.
#include "StdAfx.h"
#include "UndefItem.h"

CUndefItem::CUndefItem(const CString& strName) : m_strName(strName) {}

CUndefItem::~CUndefItem() {}

CUndefIntItem::CUndefIntItem(const CString& strName, int nValue) : CUndefItem(strName), m_nValue(nValue) {}

CUndefIntItem::~CUndefIntItem() {}

CUndefStringItem::CUndefStringItem(const CString& strName, const CString& strValue)
    : CUndefItem(strName), m_strValue(strValue) {}

CUndefStringItem::~CUndefStringItem() {}

CUndefIntArrayItem::CUndefIntArrayItem(const CString& strName) : CUndefItem(strName) {}

CUndefIntArrayItem::~CUndefIntArrayItem() {}

int CUndefIntArrayItem::fnAdd(int nValue) {
  int nResult = -1;
  try {
    // A failed growth throws before the array changes.
    nResult = static_cast<int>(m_arrValues.Add(nValue));
  } catch (CException* e) {
    e->Delete();
    nResult = -1;
  }
  return nResult;
}

CUndefStringArrayItem::CUndefStringArrayItem(const CString& strName) : CUndefItem(strName) {}

CUndefStringArrayItem::~CUndefStringArrayItem() {}

int CUndefStringArrayItem::fnAdd(const CString& strValue) {
  int nResult = -1;
  try {
    // Grow-and-set at the old count; on failure the array keeps its old size
    // and contents.
    int nIndex = static_cast<int>(m_arrValues.GetSize());
    m_arrValues.SetAtGrow(nIndex, strValue);
    nResult = nIndex;
  } catch (CException* e) {
    e->Delete();
    nResult = -1;
  }
  return nResult;
}

int CUndefStringArrayItem::fnAddEmpty() {
  try {
    // The array's growth makes the new element empty; on failure it keeps
    // its old size and contents.
    const int nIndex = static_cast<int>(m_arrValues.GetSize());
    m_arrValues.SetSize(nIndex + 1);
    return nIndex;
  } catch (CException* e) {
    e->Delete();
    return -1;
  }
}
