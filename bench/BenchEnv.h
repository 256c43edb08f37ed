// bench/BenchEnv.h — where the benchmarks keep their files, and the data
// sets they share.
//
// Every program works in one fresh folder: $ZO_BENCH_DIR when set (it must
// exist), otherwise a new folder under $TMPDIR or /tmp. Measure on the disk
// a host would use: fsync costs differ by orders of magnitude between file
// systems. FnDataSet(n) builds the data set of n values once per process,
// with its INI text and the data file in INI form on disk.
#ifndef ZOUNDATA_BENCH_BENCHENV_H_
#define ZOUNDATA_BENCH_BENCHENV_H_

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <system_error>
#include <memory>
#include <string>
#include <vector>

#include "BenchData.h"
#include "peers/Durable.h"

namespace zobench {

// The sizes of the store workloads, in values.
const size_t g_arrSizes[] = {1000, 10000, 100000, 1000000};

struct CBenchDir {
  std::string m_strPath;  // the folder, without a trailing '/'
  bool m_bOwned = false;  // made by us, removed at exit
};

inline CBenchDir& FnBenchDirState() {
  static CBenchDir s_dir;
  return s_dir;
}

inline const std::string& FnBenchDir() { return FnBenchDirState().m_strPath; }

// Picks or makes the folder; false (with a message) when there is none.
inline bool FnInitBenchDir(const char* pszProgram) {
  CBenchDir& dir = FnBenchDirState();
  const char* pszDir = getenv("ZO_BENCH_DIR");
  std::string strBase = pszDir && *pszDir ? pszDir : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string strTemplate = strBase + "/zo-" + pszProgram + "-XXXXXX";
  std::vector<char> arr(strTemplate.begin(), strTemplate.end());
  arr.push_back('\0');
  if (mkdtemp(arr.data()) == NULL) {
    fprintf(stderr, "%s: cannot make a folder under %s\n", pszProgram, strBase.c_str());
    return false;
  }
  dir.m_strPath = arr.data();
  dir.m_bOwned = true;
  return true;
}

// Removes the folder and everything in it (it holds plain files and one
// level of subfolders of plain files).
inline void FnRemoveBenchDir() {
  CBenchDir& dir = FnBenchDirState();
  if (!dir.m_bOwned || dir.m_strPath.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir.m_strPath, ec);
  if (ec) fprintf(stderr, "could not remove %s: %s\n", dir.m_strPath.c_str(), ec.message().c_str());
}

// The file system type of the folder, for the report's header.
inline std::string FnFileSystemName(const std::string& strPath) {
  struct statfs st;
  if (statfs(strPath.c_str(), &st) != 0) return "unknown";
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0xEF53:
      return "ext2/3/4";
    case 0x01021994:
      return "tmpfs (fsync costs nothing here)";
    case 0x9123683E:
      return "btrfs";
    case 0x58465342:
      return "xfs";
    case 0x794C7630:
      return "overlayfs";
    default: {
      char sz[32];
      snprintf(sz, sizeof(sz), "0x%lx", static_cast<unsigned long>(st.f_type));
      return sz;
    }
  }
}

inline bool FnMakeFolder(const std::string& strPath) { return mkdir(strPath.c_str(), 0755) == 0 || errno == EEXIST; }

// One data set with its files.
struct CDataSet {
  size_t m_nValues = 0;                // values in the set
  CBenchData m_data;                   // names and values
  std::vector<CKeyValue> m_arrLayout;  // every value of the data file, in save order
  std::string m_strIni;                // the INI text of the data file
  std::string m_strDir;                // the set's folder
  std::string m_strIniPath;            // the data file in INI form
};

inline std::map<size_t, std::unique_ptr<CDataSet>>& FnDataSets() {
  static std::map<size_t, std::unique_ptr<CDataSet>> s_map;
  return s_map;
}

// The data set of n values; built and written on first use.
inline CDataSet& FnDataSet(size_t n) {
  auto& map = FnDataSets();
  auto it = map.find(n);
  if (it != map.end()) return *it->second;
  std::unique_ptr<CDataSet> pSet(new CDataSet);
  pSet->m_nValues = n;
  pSet->m_data = FnMakeData(n);
  pSet->m_arrLayout = FnLayout(pSet->m_data);
  pSet->m_strIni = FnFormatIni(pSet->m_data);
  pSet->m_strDir = FnBenchDir() + "/" + std::to_string(n);
  pSet->m_strIniPath = pSet->m_strDir + "/data.ini";
  if (!FnMakeFolder(pSet->m_strDir) || !FnWriteDurable(pSet->m_strIniPath, pSet->m_strIni)) {
    fprintf(stderr, "cannot write %s\n", pSet->m_strIniPath.c_str());
    exit(1);
  }
  CDataSet& set = *pSet;
  map[n] = std::move(pSet);
  return set;
}

// Copies a file (outside any timed region).
inline bool FnCopyFile(const std::string& strFrom, const std::string& strTo) {
  std::string str;
  return FnReadFile(strFrom, str) && FnWriteDurable(strTo, str);
}

}  // namespace zobench

#endif  // ZOUNDATA_BENCH_BENCHENV_H_
