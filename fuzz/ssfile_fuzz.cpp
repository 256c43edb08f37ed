// fuzz/ssfile_fuzz.cpp — ssFileOpen on arbitrary bytes. Invariants: a read
// open either fails with a documented negative result or serves its entries
// within their sizes; a file that opened for reading opens for writing too,
// commits, and then serves the same entries plus the one written. An input
// that opens with the container's magic is tried again with its checksum
// made right, so that the parser behind the check sees every input too.
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "zoSSFile.h"

namespace {

const char* const kNames[] = {"", "a", "b", "name", "int0", "ids", "idscount", "0", "fz"};

// Each name's bytes as the open serves them, or absent.
std::map<std::string, std::string> Entries(ISSFile* pFile) {
  std::map<std::string, std::string> map;
  for (const char* pszName : kNames) {
    if (!pFile->Exists(pszName)) continue;
    DWORD dwSize = 0xFFFFFFFFu;
    FUZZ_CHECK(pFile->GetSize(pszName, &dwSize), pszName);
    FUZZ_CHECK(dwSize < (1u << 30), "entry larger than any file here");
    std::string str(dwSize, '\0');
    if (dwSize > 0) FUZZ_CHECK(pFile->Read(pszName, &str[0], dwSize, 0), pszName);
    // A read past the end fails.
    char ch;
    FUZZ_CHECK(!pFile->Read(pszName, &ch, 1, dwSize), "read past the end");
    map[pszName] = str;
  }
  return map;
}

// Checks the invariants on one file of these bytes.
void CheckImage(const std::string& strImage) {
  const uint8_t* pData = reinterpret_cast<const uint8_t*>(strImage.data());
  const size_t nSize = strImage.size();
  std::string strPath = zofuzz::Folder() + "/f.ss";
  zofuzz::WriteBytes(strPath, pData, nSize);
  ISSFile* pFile = nullptr;
  int nOpen = ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile);
  if (nOpen < 0) {
    FUZZ_CHECK(nOpen >= SSFILE_E_NOMEM, "undocumented result " + std::to_string(nOpen));
    FUZZ_CHECK(nOpen != SSFILE_E_NOTFOUND && nOpen != SSFILE_E_BADARG, "wrong result " + std::to_string(nOpen));
    // A file that does not open for reading does not open for writing
    // either, and is left as it was.
    ISSFile* pWrite = nullptr;
    int nWrite = ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pWrite);
    if (nWrite >= 0) pWrite->Release();
    FUZZ_CHECK(nWrite < 0, "a damaged file opened for writing");
    FUZZ_CHECK(zofuzz::ReadBytes(strPath) == std::string(reinterpret_cast<const char*>(pData), nSize),
               "a failed open changed the file");
    return;
  }
  std::map<std::string, std::string> mapBefore = Entries(pFile);
  pFile->Release();

  ISSFile* pWrite = nullptr;
  FUZZ_CHECK(ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pWrite) >= 0, "write open");
  if (!pWrite->Exists("fz")) FUZZ_CHECK(pWrite->Create("fz"), "create");
  std::string strData(reinterpret_cast<const char*>(pData), nSize < 64 ? nSize : 64);
  FUZZ_CHECK(pWrite->Write("fz", strData.data(), static_cast<DWORD>(strData.size())), "write");
  FUZZ_CHECK(pWrite->Commit(), "commit");
  pWrite->Release();

  FUZZ_CHECK(ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile) >= 0, "reopen");
  std::map<std::string, std::string> mapAfter = Entries(pFile);
  pFile->Release();
  mapBefore["fz"] = strData;
  FUZZ_CHECK(mapBefore == mapAfter, "entries changed across a commit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string strRaw(reinterpret_cast<const char*>(pData), nSize);
  CheckImage(strRaw);
  const std::string strFixed = zofuzz::ChecksumFixed(pData, nSize);
  if (strFixed != strRaw) CheckImage(strFixed);
  return 0;
}
