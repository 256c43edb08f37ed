// bench/store_bench.cpp — the store's save, load and look-up against the
// peers and the physical limits, on the same data in the same run.
//
// Workloads, each "/<values>" for 1,000, 10,000, 100,000 and 1,000,000 values:
//   store_save/ini, store_save/container   fnSave of a loaded store over its file
//   store_load/ini, store_load/container   fnLoad and the first value operation
//   store_read_all/ini, .../container      fnLoad, then every value by name
//   store_build_save/ini, .../container    every value set or appended into an
//                                          empty store, then fnSave into a new file
//   limit_container_write, limit_container_read   the same container bytes, directly
//   limit_container_parse                  those bytes, in memory, parsed into an
//                                          unordered_map<string, string> of the entries
//   and the peers and INI limits of peers/PeerBenchmarks.h;
// and store_lookup/<ints>, fnGetInt of the last of 1,000 to 1,000,000 int
// entries, against limit_lookup_map, unordered_map<string, int>::find in a
// map of as many names, and limit_lookup_scan, a plain scan of as many
// strings.
// The store is used through its public members only; its back end is chosen
// through the protected switch, as a host's derived class would.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <map>
#include <random>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "HostWork.h"
#include "StoreFiles.h"
#include "TestSeams.h"
#include "peers/PeerBenchmarks.h"

using namespace zobench;

namespace {

// The container form of each data set, written once in main.
std::map<size_t, std::string>& FnContainerPaths() {
  static std::map<size_t, std::string> s_map;
  return s_map;
}

// The data set's file in the back end, copied for one benchmark to a file
// of its own named after pszStem: false, the benchmark skipped with the
// reason, when it could not be copied.
bool FnCopyOfData(benchmark::State& state, CDataSet& set, bool bIni, const char* pszStem, CStorePath* pPath) {
  const std::string& strSource = bIni ? set.m_strIniPath : FnContainerPaths()[set.m_nValues];
  *pPath = FnStorePath(set.m_strDir, pszStem, bIni ? ".ini" : ".ctr");
  return FnCheck(state, FnCopyFile(strSource, pPath->m_strPath), "cannot copy the data file");
}

long FnSyncCount() { return zoSysCallCount(ZO_SYS_FSYNC) + zoSysCallCount(ZO_SYS_DIRSYNC); }

void FnStoreLoad(benchmark::State& state, CDataSet& set, bool bIni) {
  CStorePath path;
  if (!FnCopyOfData(state, set, bIni, "load", &path)) return;
  {
    CBenchStore store(bIni);
    store.fnLoad(path.m_strFirst, path.m_strSecond);
    if (!FnCheck(state, FnStoreHoldsAll(store, set.m_data, FnHostNames(set.m_data)),
                 "the loaded store differs from the file"))
      return;
  }
  CString strFirst = set.m_data.m_arrIntNames.front().c_str();
  int nExpected = set.m_data.m_arrInts.front();
  bool bOk = true;
  for (auto _ : state) {
    CBenchStore store(bIni);
    store.fnLoad(path.m_strFirst, path.m_strSecond);
    int nValue = 0;
    bOk = store.fnGetInt(strFirst, nValue) && nValue == nExpected && bOk;
  }
  if (!FnCheck(state, bOk, "a load failed")) return;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FnFileSize(path.m_strPath)));
}

void FnStoreSave(benchmark::State& state, CDataSet& set, bool bIni) {
  CStorePath path;
  if (!FnCopyOfData(state, set, bIni, "save", &path)) return;
  CBenchStore store(bIni);
  store.fnLoad(path.m_strFirst, path.m_strSecond);
  int nValue = 0;
  if (!FnCheck(state, store.fnGetInt(set.m_data.m_arrIntNames.front().c_str(), nValue), "load failed")) return;
  // Each save follows a change of one value, as a host's flush does: a
  // save that changes nothing may rightly skip the write.
  CString strFirst = set.m_data.m_arrIntNames.front().c_str();
  int nOriginal = set.m_data.m_arrInts.front();
  bool bOk = true;
  int nFlip = 0;
  long nSyncs = FnSyncCount();
  for (auto _ : state) {
    bOk = store.fnSetInt(strFirst, nOriginal ^ (++nFlip & 1)) && store.fnSave() && bOk;
  }
  nSyncs = FnSyncCount() - nSyncs;
  bOk = store.fnSetInt(strFirst, nOriginal) && store.fnSave() && bOk;
  if (!FnCheck(state, bOk, "a save failed")) return;
  bool bSame = bIni ? FnIniHoldsLayout(path.m_strPath, set.m_arrLayout)
                    : FnContainerHoldsLayout(path.m_strPath, set.m_arrLayout);
  if (!FnCheck(state, bSame, "the saved file does not hold the store")) return;
  state.counters["fsyncs"] = benchmark::Counter(static_cast<double>(nSyncs), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FnFileSize(path.m_strPath)));
}

// The host's reading of a whole store: a new store, fnLoad, every value by
// name (lists: size, then each element), and the store's destruction. Every
// value is checked one by one before timing; each timed read's digest after.
void FnStoreReadAll(benchmark::State& state, CDataSet& set, bool bIni) {
  CStorePath path;
  if (!FnCopyOfData(state, set, bIni, "readall", &path)) return;
  CHostNames names = FnHostNames(set.m_data);
  {
    CBenchStore store(bIni);
    store.fnLoad(path.m_strFirst, path.m_strSecond);
    if (!FnCheck(state, FnStoreHoldsAll(store, set.m_data, names), "the loaded store differs from the file")) return;
  }
  CReadDigest expected = FnExpectedRead(set.m_data);
  bool bOk = true;
  for (auto _ : state) {
    CBenchStore store(bIni);
    store.fnLoad(path.m_strFirst, path.m_strSecond);
    bOk = FnReadAll(store, names) == expected && bOk;
  }
  if (!FnCheck(state, bOk, "a read did not find every value")) return;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.m_nValues));
}

// The host's building of a whole store: a new store on a file that does not
// exist, every value set or appended, fnSave, the store's destruction. The
// file is removed before each iteration, outside the timed region, and the
// last one saved is read back with another reader.
void FnStoreBuildSave(benchmark::State& state, CDataSet& set, bool bIni) {
  std::string strFolder = set.m_strDir + (bIni ? "/build-ini" : "/build-ctr");
  CStorePath path = FnStorePath(strFolder, "build", bIni ? ".ini" : ".ctr");
  if (!FnCheck(state, FnMakeFolder(strFolder), "cannot make the folder")) return;
  CHostNames names = FnHostNames(set.m_data);
  bool bOk = true;
  for (auto _ : state) {
    state.PauseTiming();
    unlink(path.m_strPath.c_str());
    state.ResumeTiming();
    CBenchStore store(bIni);
    store.fnLoad(path.m_strFirst, path.m_strSecond);
    bOk = FnBuildAll(store, set.m_data, names) && store.fnSave() && bOk;
  }
  if (!FnCheck(state, bOk, "a set, an append or the save failed")) return;
  bool bSame = bIni ? FnIniHoldsLayout(path.m_strPath, set.m_arrLayout)
                    : FnContainerHoldsLayout(path.m_strPath, set.m_arrLayout);
  if (!FnCheck(state, bSame, "the saved file does not hold the store")) return;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.m_nValues));
}

inline uint32_t FnRead32(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

// The container bytes parsed into a map of the entries, every length checked
// against the bytes (the checksum is left out: this is the floor of a load).
bool FnParseContainer(const std::string& strBytes, std::unordered_map<std::string, std::string>& map) {
  const size_t nHeader = 16, nChecksum = 8;
  if (strBytes.size() < nHeader + nChecksum || memcmp(strBytes.data(), "ZOSSFILE", 8) != 0) return false;
  const char* p = strBytes.data() + nHeader;
  const char* pEnd = strBytes.data() + strBytes.size() - nChecksum;
  uint32_t nCount = FnRead32(strBytes.data() + 12);
  map.reserve(nCount);
  for (uint32_t i = 0; i < nCount; ++i) {
    if (pEnd - p < 4) return false;
    size_t nName = FnRead32(p);
    p += 4;
    if (static_cast<size_t>(pEnd - p) < nName + 4) return false;
    const char* pName = p;
    p += nName;
    size_t nData = FnRead32(p);
    p += 4;
    if (static_cast<size_t>(pEnd - p) < nData) return false;
    if (!map.emplace(std::string(pName, nName), std::string(p, nData)).second) return false;
    p += nData;
  }
  return p == pEnd;
}

void FnRegisterStoreBenchmarks(size_t n) {
  FnRegister("store_save/ini", n, [](benchmark::State& s, CDataSet& set) { FnStoreSave(s, set, true); });
  FnRegister("store_save/container", n, [](benchmark::State& s, CDataSet& set) { FnStoreSave(s, set, false); });
  FnRegister("store_load/ini", n, [](benchmark::State& s, CDataSet& set) { FnStoreLoad(s, set, true); });
  FnRegister("store_load/container", n, [](benchmark::State& s, CDataSet& set) { FnStoreLoad(s, set, false); });
  FnRegister("store_read_all/ini", n, [](benchmark::State& s, CDataSet& set) { FnStoreReadAll(s, set, true); });
  FnRegister("store_read_all/container", n, [](benchmark::State& s, CDataSet& set) { FnStoreReadAll(s, set, false); });
  FnRegister("store_build_save/ini", n, [](benchmark::State& s, CDataSet& set) { FnStoreBuildSave(s, set, true); });
  FnRegister("store_build_save/container", n,
             [](benchmark::State& s, CDataSet& set) { FnStoreBuildSave(s, set, false); });
  FnRegister("limit_container_parse", n, [](benchmark::State& state, CDataSet& set) {
    std::string strBytes;
    if (!FnCheck(state, FnReadFile(FnContainerPaths()[set.m_nValues], strBytes), "cannot read")) return;
    size_t nEntries = set.m_arrLayout.size();
    bool bOk = true;
    for (auto _ : state) {
      std::unordered_map<std::string, std::string> map;
      bOk = FnParseContainer(strBytes, map) && map.size() == nEntries && bOk;
      benchmark::DoNotOptimize(map.size());
    }
    std::unordered_map<std::string, std::string> map;
    bool bSame = FnParseContainer(strBytes, map);
    for (size_t i = 0; bSame && i < set.m_arrLayout.size(); ++i) {
      auto it = map.find(FnEntryName(set.m_arrLayout[i]));
      bSame = it != map.end() && it->second == FnEntryData(set.m_arrLayout[i]);
    }
    if (!FnCheck(state, bOk && bSame, "the parse is wrong")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strBytes.size()));
  });
  FnRegister("limit_container_write", n, [](benchmark::State& state, CDataSet& set) {
    std::string strBytes, strPath = set.m_strDir + "/limit.ctr";
    if (!FnCheck(state, FnReadFile(FnContainerPaths()[set.m_nValues], strBytes), "cannot read")) return;
    bool bOk = true;
    for (auto _ : state) bOk = FnWriteDurable(strPath, strBytes) && bOk;
    if (!FnCheck(state, bOk && FnFileSize(strPath) == strBytes.size(), "write failed")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strBytes.size()));
  });
  FnRegister("limit_container_read", n, [](benchmark::State& state, CDataSet& set) {
    const std::string& strPath = FnContainerPaths()[set.m_nValues];
    size_t nSize = FnFileSize(strPath);
    bool bOk = true;
    for (auto _ : state) {
      std::string str;
      bOk = FnReadFile(strPath, str) && str.size() == nSize && bOk;
      benchmark::DoNotOptimize(str.data());
    }
    if (!FnCheck(state, bOk, "read failed")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nSize));
  });
}

// A store of n int entries, loaded once, for the look-ups.
struct CLookupSet {
  CBenchData m_data;                      // n ints, no other kind
  std::unique_ptr<CBenchStore> m_pStore;  // loaded from the container form
};

CLookupSet& FnLookupSet(size_t n) {
  static std::map<size_t, std::unique_ptr<CLookupSet>> s_map;
  auto& p = s_map[n];
  if (p) return *p;
  p.reset(new CLookupSet);
  // Named as FnMakeData names int entries, with values from the seed.
  std::mt19937_64 rng(BENCH_SEED ^ n);
  for (size_t i = 0; i < n; ++i) {
    p->m_data.m_arrIntNames.push_back(FnName("cfg.int.", i));
    p->m_data.m_arrInts.push_back(static_cast<int>(static_cast<uint32_t>(rng())));
  }
  p->m_data.m_nValues = n;
  std::string strDir = FnBenchDir() + "/lookup" + std::to_string(n);
  CStorePath path = FnStorePath(strDir, "lookup", ".ctr");
  if (!FnMakeFolder(strDir) || !FnMakeContainer(FnLayout(p->m_data), path.m_strPath)) {
    fprintf(stderr, "cannot write %s\n", path.m_strPath.c_str());
    exit(1);
  }
  p->m_pStore.reset(new CBenchStore(false));
  p->m_pStore->fnLoad(path.m_strFirst, path.m_strSecond);
  int nValue = 0;  // the first value operation reads the file
  if (!p->m_pStore->fnGetInt(p->m_data.m_arrIntNames.front().c_str(), nValue)) {
    fprintf(stderr, "cannot load %s\n", path.m_strPath.c_str());
    exit(1);
  }
  return *p;
}

void FnRegisterLookupBenchmarks(size_t n) {
  benchmark::RegisterBenchmark(("store_lookup/" + std::to_string(n)).c_str(), [n](benchmark::State& state) {
    CLookupSet& set = FnLookupSet(n);
    CString strLast = set.m_data.m_arrIntNames.back().c_str();
    int nExpected = set.m_data.m_arrInts.back();
    bool bOk = true;
    for (auto _ : state) {
      int nValue = 0;
      bOk = set.m_pStore->fnGetInt(strLast, nValue) && nValue == nExpected && bOk;
    }
    FnCheck(state, bOk, "the look-up failed");
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("limit_lookup_map/" + std::to_string(n)).c_str(), [n](benchmark::State& state) {
    const CBenchData& data = FnLookupSet(n).m_data;
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < data.m_arrIntNames.size(); ++i) map.emplace(data.m_arrIntNames[i], data.m_arrInts[i]);
    const std::string& strLast = data.m_arrIntNames.back();
    int nExpected = data.m_arrInts.back();
    bool bOk = true;
    for (auto _ : state) {
      auto it = map.find(strLast);
      bOk = it != map.end() && it->second == nExpected && bOk;
    }
    FnCheck(state, bOk, "the find failed");
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("limit_lookup_scan/" + std::to_string(n)).c_str(), [n](benchmark::State& state) {
    const std::vector<std::string>& arrNames = FnLookupSet(n).m_data.m_arrIntNames;
    const std::string& strLast = arrNames.back();
    bool bOk = true;
    for (auto _ : state) {
      benchmark::DoNotOptimize(strLast.data());
      size_t i = 0;
      while (i < arrNames.size() &&
             !(arrNames[i].size() == strLast.size() && memcmp(arrNames[i].data(), strLast.data(), strLast.size()) == 0))
        ++i;
      bOk = i + 1 == arrNames.size() && bOk;
    }
    FnCheck(state, bOk, "the scan failed");
  })->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (!FnStartBench(&argc, argv, "store_bench",
                    "on: the store's saves, the peers' saves and the limits all "
                    "fsync the file and the folder (SQLite: synchronous=FULL)"))
    return 1;
  for (size_t n : g_arrSizes) {
    CDataSet& set = FnDataSet(n);
    CStorePath path = FnStorePath(set.m_strDir, "data", ".ctr");
    if (!FnMakeContainer(set.m_arrLayout, path.m_strPath)) {
      fprintf(stderr, "cannot write %s\n", path.m_strPath.c_str());
      return 1;
    }
    FnContainerPaths()[n] = path.m_strPath;
    benchmark::AddCustomContext(
        "zo_file_bytes_" + std::to_string(n),
        "ini " + std::to_string(set.m_strIni.size()) + ", container " + std::to_string(FnFileSize(path.m_strPath)));
  }
  for (size_t n : g_arrSizes) {
    FnRegisterStoreBenchmarks(n);
    FnRegisterPeerBenchmarks(n);
  }
  for (size_t n : g_arrSizes) FnRegisterLookupBenchmarks(n);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FnRemoveBenchDir();
  return 0;
}
