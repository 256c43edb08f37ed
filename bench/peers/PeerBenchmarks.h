// bench/peers/PeerBenchmarks.h — the workloads of the peers and of the
// physical limits, on the data sets of BenchEnv.h, registered by
// FnRegisterPeerBenchmarks in the program that measures the store, so that
// both run in the same process and the same run.
//
// Names: limit_ini_write, limit_ini_format_write, limit_ini_read,
// limit_ini_read_split, peer_simpleini_save, peer_simpleini_load,
// peer_inih_load, peer_sqlite_save, peer_sqlite_load, each followed by
// "/<values>". Every workload is timed in wall-clock time (its cost is
// mostly waiting for the disk) and reports the data file's bytes per second.
// Each one's result is checked once before timing and its digests after.
#ifndef ZOUNDATA_BENCH_PEERS_PEERBENCHMARKS_H_
#define ZOUNDATA_BENCH_PEERS_PEERBENCHMARKS_H_

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchEnv.h"
#include "peers/Durable.h"
#include "peers/InihPeer.h"
#include "peers/SimpleIniPeer.h"
#include "peers/SqlitePeer.h"

namespace zobench {

// Ends the benchmark with an error unless bOk.
inline bool FnCheck(benchmark::State& state, bool bOk, const char* pszWhat) {
  if (!bOk) state.SkipWithError(pszWhat);
  return bOk;
}

// Every value of the layout as a reader of the INI file at strPath finds it.
inline bool FnIniHoldsLayout(const std::string& strPath, const std::vector<CKeyValue>& arrLayout) {
  std::unordered_map<std::string, std::string> map;
  if (ini_parse(strPath.c_str(), FnInihHandler, &map) != 0) return false;
  for (const CKeyValue& kv : arrLayout) {
    auto it = map.find(FnInihKey(kv.m_strSection.c_str(), kv.m_strKey.c_str()));
    if (it == map.end() || it->second != kv.m_strText) return false;
  }
  return true;
}

// A benchmark over data set n, timed in wall-clock time.
template <class F>
inline void FnRegister(const std::string& strName, size_t n, F fn) {
  benchmark::RegisterBenchmark((strName + "/" + std::to_string(n)).c_str(),
                               [fn, n](benchmark::State& state) { fn(state, FnDataSet(n)); })
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

inline void FnRegisterPeerBenchmarks(size_t n) {
  // The limits: the INI bytes written durably, formatted then written,
  // read, and read and split into lines.
  FnRegister("limit_ini_write", n, [](benchmark::State& state, CDataSet& set) {
    std::string strPath = set.m_strDir + "/limit.ini";
    bool bOk = true;
    for (auto _ : state) bOk = FnWriteDurable(strPath, set.m_strIni) && bOk;
    std::string str;
    if (!FnCheck(state, bOk && FnReadFile(strPath, str) && str == set.m_strIni, "write failed")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.m_strIni.size()));
  });
  FnRegister("limit_ini_format_write", n, [](benchmark::State& state, CDataSet& set) {
    std::string strPath = set.m_strDir + "/limit.ini";
    bool bOk = true;
    for (auto _ : state) {
      std::string str = FnFormatIni(set.m_data);
      bOk = FnWriteDurable(strPath, str) && bOk;
    }
    std::string str;
    if (!FnCheck(state, bOk && FnReadFile(strPath, str) && str == set.m_strIni, "write failed")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.m_strIni.size()));
  });
  FnRegister("limit_ini_read", n, [](benchmark::State& state, CDataSet& set) {
    bool bOk = true;
    for (auto _ : state) {
      std::string str;
      bOk = FnReadFile(set.m_strIniPath, str) && str.size() == set.m_strIni.size() && bOk;
      benchmark::DoNotOptimize(str.data());
    }
    if (!FnCheck(state, bOk, "read failed")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.m_strIni.size()));
  });
  FnRegister("limit_ini_read_split", n, [](benchmark::State& state, CDataSet& set) {
    bool bOk = true;
    size_t nExpected = 5;  // "[m]" and its four counts
    for (const CKeyValue& kv : set.m_arrLayout) nExpected += kv.m_strSection == UNDEF_COUNT_SECTION ? 0 : 1;
    nExpected += 4;  // the four value sections' headers
    for (auto _ : state) {
      std::string str;
      std::vector<std::string_view> arrLines;
      bOk = FnReadFile(set.m_strIniPath, str) && bOk;
      FnSplitLines(str, arrLines);
      bOk = arrLines.size() == nExpected && bOk;
      benchmark::DoNotOptimize(arrLines.data());
    }
    if (!FnCheck(state, bOk, "read or split failed")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.m_strIni.size()));
  });

  // SimpleIni: durable save, load with a look-up of every key.
  FnRegister("peer_simpleini_save", n, [](benchmark::State& state, CDataSet& set) {
    std::string strPath = set.m_strDir + "/simpleini.ini";
    bool bOk = FnSimpleIniSave(set.m_arrLayout, strPath);
    if (!FnCheck(state, bOk && FnIniHoldsLayout(strPath, set.m_arrLayout), "SimpleIni save is wrong")) return;
    for (auto _ : state) bOk = FnSimpleIniSave(set.m_arrLayout, strPath) && bOk;
    if (!FnCheck(state, bOk, "SimpleIni save failed")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FnFileSize(strPath)));
  });
  FnRegister("peer_simpleini_load", n, [](benchmark::State& state, CDataSet& set) {
    CDigest expected = FnExpectedDigest(set.m_arrLayout);
    bool bOk = true;
    for (auto _ : state) bOk = FnSimpleIniLoad(set.m_arrLayout, set.m_strIniPath) == expected && bOk;
    if (!FnCheck(state, bOk, "SimpleIni load did not find every value")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.m_strIni.size()));
  });

  // inih: parse into a hash map, look up every key.
  FnRegister("peer_inih_load", n, [](benchmark::State& state, CDataSet& set) {
    CDigest expected = FnExpectedDigest(set.m_arrLayout);
    bool bOk = true;
    for (auto _ : state) bOk = FnInihLoad(set.m_arrLayout, set.m_strIniPath) == expected && bOk;
    if (!FnCheck(state, bOk, "inih load did not find every value")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.m_strIni.size()));
  });

  // SQLite: every entry in one durable transaction; every entry looked up in
  // one read transaction. The load reads the database the save wrote.
  FnRegister("peer_sqlite_save", n, [](benchmark::State& state, CDataSet& set) {
    std::string strPath = set.m_strDir + "/sqlite.db";
    bool bOk = FnSqliteSave(set.m_arrLayout, strPath);
    if (!FnCheck(state, bOk && FnSqliteLoad(set.m_arrLayout, strPath) == FnExpectedDigest(set.m_arrLayout),
                 "SQLite save is wrong"))
      return;
    for (auto _ : state) bOk = FnSqliteSave(set.m_arrLayout, strPath) && bOk;
    if (!FnCheck(state, bOk, "SQLite save failed")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FnFileSize(strPath)));
  });
  FnRegister("peer_sqlite_load", n, [](benchmark::State& state, CDataSet& set) {
    std::string strPath = set.m_strDir + "/sqlite.db";
    if (FnFileSize(strPath) == 0 && !FnCheck(state, FnSqliteSave(set.m_arrLayout, strPath), "SQLite save failed"))
      return;
    CDigest expected = FnExpectedDigest(set.m_arrLayout);
    bool bOk = true;
    for (auto _ : state) bOk = FnSqliteLoad(set.m_arrLayout, strPath) == expected && bOk;
    if (!FnCheck(state, bOk, "SQLite load did not find every value")) return;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FnFileSize(strPath)));
  });
}

}  // namespace zobench

#endif  // ZOUNDATA_BENCH_PEERS_PEERBENCHMARKS_H_
