// tests/support/TestStore.h — a store on a chosen back end whose protected
// state the suites may look at: its flags, its file, its entries per kind
// and its whole content as one canonical text.
#ifndef ZOUNDATA_TESTS_SUPPORT_TESTSTORE_H_
#define ZOUNDATA_TESTS_SUPPORT_TESTSTORE_H_

#include <string>

#include "Backend.h"
#include "StoreSnapshot.h"
#include "zoUndefData.h"

namespace zotest {

class CTestStore : public CzoUndefData {
 public:
  explicit CTestStore(Backend backend = Backend::Container) { m_bUseProfile = backend == Backend::Ini; }
  explicit CTestStore(BOOL bUseProfile) { m_bUseProfile = bUseProfile; }
  BOOL IsPending() const { return m_bPendingLoad; }
  BOOL IsModified() const { return m_bModified; }
  void SetAutoSave(BOOL bAutoSave) { m_bAutoSave = bAutoSave; }
  const CString& File() const { return m_strFile; }
  int CountOf(int nKind) const { return m_arrEntries[nKind].GetSize(); }
  // Every entry of every kind, in order, as one canonical text.
  std::string Snapshot() { return StoreSnapshot(m_arrEntries); }
  using CzoUndefData::fnFindIndex;
  using CzoUndefData::fnInternalLoad;
  using CzoUndefData::fnInternalSave;
  using CzoUndefData::fnIsOpened;
  using CzoUndefData::fnRelease;
};

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_TESTSTORE_H_
