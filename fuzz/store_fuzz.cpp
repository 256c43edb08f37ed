// fuzz/store_fuzz.cpp — the store's load from an arbitrary INI file or
// container, then a save and a second load. Invariants: a load either
// succeeds or fails leaving the store empty and the file as it was; after a
// successful load the save succeeds and a second load gives exactly the
// same entries.
//
// Input: one byte choosing the back end (even: container, odd: INI), then
// the file. A container file is tried again with its checksum made right,
// so that the load behind the check sees every input too. Built for code
// page 932 (store_fuzz_cp932), names are compared and folded as double-byte
// characters.
#include <string>

#include "FuzzSupport.h"
#include "TestStore.h"

namespace {

// The number of entries of every kind the store holds.
int fnCountEntries(const zotest::CTestStore& store) {
  int n = 0;
  for (int nKind = 0; nKind < 4; nKind++) n += store.CountOf(nKind);
  return n;
}

// Checks the invariants on a data file of these bytes.
void CheckFile(BOOL bIni, const std::string& strFile) {
  std::string strDir = zofuzz::Folder() + "/";
  std::string strPath = strDir + "Nd";
  zofuzz::WriteBytes(strPath, reinterpret_cast<const uint8_t*>(strFile.data()), strFile.size());

  std::string strFirst;
  {
    zotest::CTestStore store(bIni);
    store.SetAutoSave(FALSE);
    store.fnLoad(strDir.c_str(), "d");
    if (!store.fnInternalLoad()) {
      FUZZ_CHECK(fnCountEntries(store) == 0, "a failed load left entries");
      FUZZ_CHECK(zofuzz::ReadBytes(strPath) == strFile, "a failed load changed the file");
      FUZZ_CHECK(store.fnSave() == 1, "a save with the load pending writes nothing and succeeds");
      FUZZ_CHECK(zofuzz::ReadBytes(strPath) == strFile, "a save with the load pending changed the file");
      return;
    }
    strFirst = store.Snapshot();
    // An INI file may hold what its own save refuses to write (a list name
    // holding '=', which would become part of a key): the save then fails
    // as a whole and leaves the file as it was. A container saves anything.
    if (store.fnSave() != 1) {
      FUZZ_CHECK(bIni, "the save of a loaded container store failed:\n" + strFirst);
      FUZZ_CHECK(zofuzz::ReadBytes(strPath) == strFile, "a failed save changed the file");
      return;
    }
  }
  zotest::CTestStore again(bIni);
  again.SetAutoSave(FALSE);
  again.fnLoad(strDir.c_str(), "d");
  FUZZ_CHECK(again.fnInternalLoad(), "the saved file does not load");
  FUZZ_CHECK(again.Snapshot() == strFirst,
             "the second load differs from the first:\n" + strFirst + "---\n" + again.Snapshot());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  zofuzz::UseCodePage();
  if (nSize == 0) return 0;
  const BOOL bIni = pData[0] & 1;
  const std::string strFile(reinterpret_cast<const char*>(pData + 1), nSize - 1);
  CheckFile(bIni, strFile);
  if (!bIni) {
    const std::string strFixed = zofuzz::ChecksumFixed(pData + 1, nSize - 1);
    if (strFixed != strFile) CheckFile(bIni, strFixed);
  }
  return 0;
}
