// tests/support/StoreSnapshot.h — a store's whole content as one canonical
// text, for tests that compare two loads: per kind a line "#<kind>", then per
// entry its name, "=", and its value or its elements followed by ",". Texts
// are written as "<length>:<bytes>", so that NULs and blanks show.
#ifndef ZOUNDATA_TESTS_SUPPORT_STORESNAPSHOT_H_
#define ZOUNDATA_TESTS_SUPPORT_STORESNAPSHOT_H_

#include <string>

#include "UndefItem.h"

namespace zotest {

inline std::string SnapshotText(const CString& s) {
  return std::to_string(s.GetLength()) + ":" + std::string(static_cast<LPCSTR>(s), s.GetLength());
}

// arrEntries: a store's four entry lists, by kind number.
inline std::string StoreSnapshot(CPtrArray* arrEntries) {
  std::string str;
  for (int nKind = 0; nKind < 4; nKind++) {
    str += "#" + std::to_string(nKind) + "\n";
    for (int i = 0; i < arrEntries[nKind].GetSize(); i++) {
      CUndefItem* pItem = static_cast<CUndefItem*>(arrEntries[nKind].GetAt(i));
      str += SnapshotText(pItem->fnGetName()) + "=";
      switch (nKind) {
        case 0:
          str += std::to_string(static_cast<CUndefIntItem*>(pItem)->fnGetValue());
          break;
        case 1:
          str += SnapshotText(static_cast<CUndefStringItem*>(pItem)->fnGetValue());
          break;
        case 2: {
          CUndefIntArrayItem* p = static_cast<CUndefIntArrayItem*>(pItem);
          for (int j = 0; j < p->fnGetSize(); j++) str += std::to_string(p->fnGetAt(j)) + ",";
          break;
        }
        default: {
          CUndefStringArrayItem* p = static_cast<CUndefStringArrayItem*>(pItem);
          for (int j = 0; j < p->fnGetSize(); j++) str += SnapshotText(p->fnElementAt(j)) + ",";
          break;
        }
      }
      str += "\n";
    }
  }
  return str;
}

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_STORESNAPSHOT_H_
