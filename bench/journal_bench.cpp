// bench/journal_bench.cpp — the journal's flush against writing its file once.
//
// journal_flush/<lines>: fnUpdateData of a batch of 1, 100 or 10,000 lines
// into a journal file that already holds 24 sections of 1,000 lines (one
// batch per hour of a day), the batch going under a section of its own.
// limit_journal_write/<lines>: the file that flush leaves, written once with
// fsync, atomic rename and a folder fsync. The file is put back before each
// flush, outside the timed region; the result is read back and checked
// after timing.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchData.h"
#include "BenchMain.h"
#include "peers/Durable.h"
#include "peers/InihPeer.h"
#include "zoUnData.h"

using namespace zobench;

namespace {

const int JOURNAL_SECTIONS = 24;              // sections already in the file
const int JOURNAL_SECTION_LINES = 1000;       // lines in each
const char JOURNAL_NEW_SECTION[] = "123456";  // the flushed batch's section

struct CJournalFiles {
  std::string m_strFirst;               // fnLoad-style first text: folder and stem
  std::string m_strPath;                // the journal file
  std::string m_strBase;                // its bytes before the flush
  std::vector<std::string> m_arrLines;  // the lines of the batches, as many as the largest
};

std::string FnLine(std::mt19937_64& rng, size_t n) {
  return "event " + std::to_string(n) + " " + FnRandomText(rng, 30, 50);
}

CJournalFiles& FnJournalFiles() {
  static CJournalFiles s_files;
  if (!s_files.m_strPath.empty()) return s_files;
  std::mt19937_64 rng(BENCH_SEED);
  // The existing file, as the journal writes it: a section per batch, its
  // "count" first, then one "%04d" key per line.
  std::string& str = s_files.m_strBase;
  for (int nHour = 0; nHour < JOURNAL_SECTIONS; ++nHour) {
    char sz[32];
    snprintf(sz, sizeof(sz), "[%02d0000]\r\ncount=%d\r\n", nHour, JOURNAL_SECTION_LINES);
    str += sz;
    for (int i = 0; i < JOURNAL_SECTION_LINES; ++i) {
      snprintf(sz, sizeof(sz), "%04d=", i);
      str += sz;
      str += FnLine(rng, static_cast<size_t>(i));
      str += "\r\n";
    }
  }
  for (size_t i = 0; i < 10000; ++i) s_files.m_arrLines.push_back(FnLine(rng, i));
  s_files.m_strFirst = FnBenchDir() + "/journal";
  s_files.m_strPath = s_files.m_strFirst + "N.ini";
  return s_files;
}

// The file holds the base sections and the new batch of nLines, exactly.
bool FnJournalHolds(const CJournalFiles& files, size_t nLines) {
  std::unordered_map<std::string, std::string> map, mapBase;
  if (ini_parse(files.m_strPath.c_str(), FnInihHandler, &map) != 0) return false;
  std::string strTemp = FnBenchDir() + "/journal-base.ini";
  if (!FnWriteDurable(strTemp, files.m_strBase) || ini_parse(strTemp.c_str(), FnInihHandler, &mapBase) != 0)
    return false;
  for (const auto& kv : mapBase) {
    auto it = map.find(kv.first);
    if (it == map.end() || it->second != kv.second) return false;
  }
  if (map[FnInihKey(JOURNAL_NEW_SECTION, "count")] != std::to_string(nLines)) return false;
  for (size_t i = 0; i < nLines; ++i) {
    char sz[16];
    snprintf(sz, sizeof(sz), "%04d", static_cast<int>(i));
    if (map[FnInihKey(JOURNAL_NEW_SECTION, sz)] != files.m_arrLines[i]) return false;
  }
  return map.size() == mapBase.size() + nLines + 1;
}

void FnJournalFlush(benchmark::State& state, size_t nLines) {
  CJournalFiles& files = FnJournalFiles();
  CTime time(2026, 6, 15, 12, 34, 56);
  bool bOk = true;
  for (auto _ : state) {
    state.PauseTiming();
    bOk = FnWriteDurable(files.m_strPath, files.m_strBase) && bOk;
    {
      CzoTimeBombData journal;
      bOk = journal.initTimeBomb(files.m_strFirst.c_str(), ".ini", 3600) && bOk;
      for (size_t i = 0; i < nLines; ++i)
        bOk = journal.fnAddBombString(time, files.m_arrLines[i].c_str()) == static_cast<int>(i) && bOk;
      state.ResumeTiming();
      journal.fnUpdateData();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  if (!bOk) {
    state.SkipWithError("the journal refused a line");
    return;
  }
  if (!FnJournalHolds(files, nLines)) {
    state.SkipWithError("the journal file is wrong");
    return;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FnFileSize(files.m_strPath)));
}

void FnJournalLimit(benchmark::State& state, size_t nLines) {
  CJournalFiles& files = FnJournalFiles();
  // The bytes a flush of nLines leaves.
  bool bOk = FnWriteDurable(files.m_strPath, files.m_strBase);
  {
    CzoTimeBombData journal;
    journal.initTimeBomb(files.m_strFirst.c_str(), ".ini", 3600);
    for (size_t i = 0; i < nLines; ++i)
      journal.fnAddBombString(CTime(2026, 6, 15, 12, 34, 56), files.m_arrLines[i].c_str());
    journal.fnUpdateData();
  }
  std::string strBytes;
  if (!bOk || !FnReadFile(files.m_strPath, strBytes)) {
    state.SkipWithError("cannot make the file");
    return;
  }
  std::string strPath = FnBenchDir() + "/journal-limit.ini";
  for (auto _ : state) bOk = FnWriteDurable(strPath, strBytes) && bOk;
  if (!bOk || FnFileSize(strPath) != strBytes.size()) {
    state.SkipWithError("write failed");
    return;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strBytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (!FnStartBench(&argc, argv, "journal_bench",
                    "on: the journal's flush and the limit fsync the file and the folder"))
    return 1;
  benchmark::AddCustomContext("zo_journal_base_bytes", std::to_string(FnJournalFiles().m_strBase.size()));
  for (size_t n : {size_t(1), size_t(100), size_t(10000)}) {
    benchmark::RegisterBenchmark(("journal_flush/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { FnJournalFlush(s, n); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("limit_journal_write/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { FnJournalLimit(s, n); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FnRemoveBenchDir();
  return 0;
}
