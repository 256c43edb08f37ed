// tests/store/UndefTestSupport.h — what the store's suites share beside the
// common test tools: int entry bytes, and container entries read and written
// through ssFileOpen.
#ifndef ZOUNDATA_TESTS_STORE_UNDEFTESTSUPPORT_H_
#define ZOUNDATA_TESTS_STORE_UNDEFTESTSUPPORT_H_

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Backend.h"
#include "TempDir.h"
#include "TestStore.h"
#include "zoSSFile.h"
#include "zoUndefData.h"

namespace zotest {

// The 4 bytes of an int entry, least significant first.
inline std::string IntBytes(int nValue) {
  std::string str(4, '\0');
  uint32_t u = static_cast<uint32_t>(nValue);
  for (int i = 0; i < 4; i++) str[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return str;
}

// Every entry asked for, as read through a read open: name -> bytes, or
// absent. The open's result is in nOpen.
struct ContainerView {
  int nOpen = 0;
  std::map<std::string, std::string> entries;
  bool Has(const std::string& strName) const { return entries.count(strName) != 0; }
  const std::string& operator[](const std::string& strName) const { return entries.at(strName); }
};

inline ContainerView ReadEntries(const std::string& strPath, const std::vector<std::string>& names) {
  ContainerView view;
  ISSFile* pFile = nullptr;
  view.nOpen = ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile);
  if (view.nOpen < 0) return view;
  for (const std::string& strName : names) {
    if (!pFile->Exists(strName.c_str())) continue;
    DWORD dwSize = 0;
    if (!pFile->GetSize(strName.c_str(), &dwSize)) continue;
    std::string strData(dwSize, '\0');
    if (dwSize > 0 && !pFile->Read(strName.c_str(), &strData[0], dwSize, 0)) continue;
    view.entries[strName] = strData;
  }
  pFile->Release();
  return view;
}

// Writes the entries (name -> bytes) into the container at strPath, keeping
// what it holds. TRUE when committed.
inline bool WriteEntries(const std::string& strPath, const std::vector<std::pair<std::string, std::string>>& entries) {
  ISSFile* pFile = nullptr;
  if (ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile) < 0) return false;
  for (const auto& entry : entries) {
    if (!pFile->Exists(entry.first.c_str())) pFile->Create(entry.first.c_str());
    pFile->Write(entry.first.c_str(), entry.second.data(), static_cast<DWORD>(entry.second.size()));
  }
  bool bOk = pFile->Commit() != 0;
  pFile->Release();
  return bOk;
}

// TRUE when a write open of strPath can be had now (no one holds its lock).
inline bool ContainerUnlocked(const std::string& strPath) {
  ISSFile* pFile = nullptr;
  if (ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile) < 0) return false;
  pFile->Release();
  return true;
}

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_STORE_UNDEFTESTSUPPORT_H_
