// store/UndefItem.h — the store's entries: one small heap object per named
// value, holding the name and the value.
//
// CUndefItem holds the name, fixed at construction; four derived classes
// hold an int, a string, a list of ints and a list of strings. Each has one
// virtual operation, its destructor, so the store deletes any entry through
// a CUndefItem*. Entries are allocated through the platform allocator, so a
// failed allocation throws CMemoryException* (the store's guards catch it).
// Internal to the library; used by one thread at a time, through its store.
#ifndef ZOUNDATA_STORE_UNDEFITEM_H_
#define ZOUNDATA_STORE_UNDEFITEM_H_

#include "StdAfx.h"

class CUndefItem {
 public:
  explicit CUndefItem(const CString& strName);
  // An entry of an empty name and value, which the load then reads into.
  CUndefItem() {}
  virtual ~CUndefItem();
  ZO_DECLARE_ALLOC()

  // The entry's own name.
  CString& fnGetName() { return m_strName; }
  const CString& fnGetName() const { return m_strName; }

 protected:
  CString m_strName;  // the name, set by the constructor (or the load) and never changed
};

// Kind 0: one int.
class CUndefIntItem : public CUndefItem {
 public:
  CUndefIntItem(const CString& strName, int nValue);
  CUndefIntItem() : m_nValue(0) {}
  ~CUndefIntItem() override;
  // The stored value, to read or assign in place.
  int& fnGetValue() { return m_nValue; }

 protected:
  int m_nValue;  // the value
};

// Kind 1: one string.
class CUndefStringItem : public CUndefItem {
 public:
  CUndefStringItem(const CString& strName, const CString& strValue);
  CUndefStringItem() {}
  ~CUndefStringItem() override;
  // The stored text, to read or assign in place.
  CString& fnGetValue() { return m_strValue; }

 protected:
  CString m_strValue;  // the value
};

// Kind 2: a list of ints, appended to only.
class CUndefIntArrayItem : public CUndefItem {
 public:
  explicit CUndefIntArrayItem(const CString& strName);
  CUndefIntArrayItem() {}
  ~CUndefIntArrayItem() override;
  int fnGetSize() { return static_cast<int>(m_arrValues.GetSize()); }
  // REQUIRES: 0 <= nIndex < fnGetSize().
  int fnGetAt(int nIndex) { return m_arrValues.GetAt(nIndex); }
  // Appends; the new element's index, or -1 (list unchanged) when memory ran
  // out. Never throws.
  int fnAdd(int nValue);
  // The step of the list's next growth (0: the automatic one). A load that
  // knows a list's length sets it, so the list is allocated once.
  void fnSetGrowBy(int nGrowBy) { m_arrValues.SetSize(m_arrValues.GetSize(), nGrowBy); }

 protected:
  CArray<int, int> m_arrValues;  // the elements, in append order
};

// Kind 3: a list of strings, appended to only.
class CUndefStringArrayItem : public CUndefItem {
 public:
  explicit CUndefStringArrayItem(const CString& strName);
  CUndefStringArrayItem() {}
  ~CUndefStringArrayItem() override;
  int fnGetSize() { return static_cast<int>(m_arrValues.GetSize()); }
  // A copy of the element. REQUIRES: 0 <= nIndex < fnGetSize().
  CString fnGetAt(int nIndex) { return m_arrValues.GetAt(nIndex); }
  // The element itself, without a copy (for the save). REQUIRES: as fnGetAt.
  const CString& fnElementAt(int nIndex) const { return m_arrValues.GetData()[nIndex]; }
  // The element itself, to fill in place (for the load). REQUIRES: as fnGetAt.
  CString& fnElementAt(int nIndex) { return m_arrValues.ElementAt(nIndex); }
  // Appends; the new element's index, or -1 (list unchanged) when memory ran
  // out. Never throws.
  int fnAdd(const CString& strValue);
  // Appends an empty element, to fill in place (for the load); as fnAdd.
  int fnAddEmpty();
  // The step of the list's next growth (0: the automatic one). A load that
  // knows a list's length sets it, so the list is allocated once.
  void fnSetGrowBy(int nGrowBy) { m_arrValues.SetSize(m_arrValues.GetSize(), nGrowBy); }

 protected:
  CStringArray m_arrValues;  // the elements, in append order
};

#endif  // ZOUNDATA_STORE_UNDEFITEM_H_
