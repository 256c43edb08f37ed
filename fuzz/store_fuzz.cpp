// fuzz/store_fuzz.cpp — the store's load from an arbitrary INI file or
// container, then a save and a second load. Invariants: a load either
// succeeds or fails leaving the store empty and the file as it was; a load
// that succeeds read each kind's count as a count (a container entry of 4
// bytes, INI text of a decimal number, or none) and made one entry per
// position it counts; after a successful load the save succeeds and a
// second load gives exactly the same entries.
//
// Input: one byte choosing the back end (even: container, odd: INI), then
// the file. A container file is tried again with its checksum made right,
// so that the load behind the check sees every input too. Built for code
// page 932 (store_fuzz_cp932), names are compared and folded as double-byte
// characters.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "FuzzSupport.h"
#include "Profile.h"
#include "TestStore.h"
#include "UndefLayout.h"
#include "zoSSFile.h"

namespace {

// TRUE with nValue when strText is a decimal number within int: one
// optional sign, then digits alone.
bool fnParse(const std::string& strText, long& nValue) {
  const size_t nSign = strText[0] == '-' || strText[0] == '+' ? 1 : 0;
  if (nSign == strText.size() || strText.find_first_not_of("0123456789", nSign) != std::string::npos) return false;
  // Leading zeros are no digits of the number.
  const size_t nFirst = strText.find_first_not_of('0', nSign);
  if (nFirst != std::string::npos && strText.size() - nFirst > 10) return false;
  errno = 0;
  nValue = strtol(strText.c_str(), nullptr, 10);
  return errno == 0 && nValue >= INT_MIN && nValue <= INT_MAX;
}

// The number of entries of every kind the store holds.
int fnCountEntries(const zotest::CTestStore& store) {
  int n = 0;
  for (int nKind = 0; nKind < 4; nKind++) n += store.CountOf(nKind);
  return n;
}

// The count of kind nKind in the file at strPath, as a count must read: 0
// when it is missing; false when it is there but is no count.
bool fnFileCount(BOOL bIni, const std::string& strPath, int nKind, long& nCount) {
  nCount = 0;
  const std::string strKey = UNDEF_COUNT_KEYS[nKind];
  if (bIni) {
    // Inputs are far shorter than the buffer.
    std::string strText(1 << 16, '\0');
    const DWORD n = GetPrivateProfileStringA(UNDEF_COUNT_SECTION, strKey.c_str(), "", &strText[0],
                                             static_cast<DWORD>(strText.size()), strPath.c_str());
    strText.resize(n);
    return n == 0 || fnParse(strText, nCount);
  }
  ISSFile* pFile = nullptr;
  if (ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile) < 0) return false;
  const std::string strName = UNDEF_COUNT_SECTION + strKey;
  bool bCount = true;
  DWORD dwSize = 0;
  unsigned char ab[4];
  if (pFile->Exists(strName.c_str())) {
    bCount = pFile->GetSize(strName.c_str(), &dwSize) && dwSize == 4 && pFile->Read(strName.c_str(), ab, 4, 0);
    if (bCount) nCount = static_cast<int32_t>(ab[0] | ab[1] << 8 | ab[2] << 16 | static_cast<uint32_t>(ab[3]) << 24);
  }
  pFile->Release();
  return bCount;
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
    for (int nKind = 0; nKind < 4; nKind++) {
      long nCount = 0;
      FUZZ_CHECK(fnFileCount(bIni, strPath, nKind, nCount),
                 std::string("a load took what is no count for a count: ") + UNDEF_COUNT_KEYS[nKind]);
      FUZZ_CHECK(store.CountOf(nKind) == (nCount > 0 ? nCount : 0),
                 std::string("a load made another number of entries than its count: ") + UNDEF_COUNT_KEYS[nKind]);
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
