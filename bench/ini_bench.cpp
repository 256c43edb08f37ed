// bench/ini_bench.cpp — the INI engine: 100,000 keys written and read in one
// batch, against writing the same bytes by one durable replacement and
// reading them whole. Items are keys; bytes are the file's size.
#include <stdio.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "BenchEnv.h"
#include "Profile.h"
#include "peers/Durable.h"

namespace {

const int kKeys = 100000;

std::string FnPath(const char* pszName) { return zobench::FnBenchDir() + "/" + pszName; }

std::string FnKey(int i) { return "key" + std::to_string(i); }
std::string FnValue(int i, int nRound) { return "value " + std::to_string(i) + "." + std::to_string(nRound); }

// Writes every key into one batch; false when something failed.
bool FnWriteAll(const std::string& strPath, int nRound) {
  CProfileBatch batch(strPath.c_str());
  if (!batch.IsOpen()) return false;
  for (int i = 0; i < kKeys; ++i)
    if (!WritePrivateProfileStringA("keys", FnKey(i).c_str(), FnValue(i, nRound).c_str(), strPath.c_str()))
      return false;
  return batch.Commit();
}

void FnCount(benchmark::State& state, const std::string& strPath) {
  state.SetItemsProcessed(state.iterations() * kKeys);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(zobench::FnFileSize(strPath)));
}

// A new file of 100,000 keys, made in one batch.
void BM_BatchWriteNewFile(benchmark::State& state) {
  std::string strPath = FnPath("new.ini");
  for (auto _ : state) {
    state.PauseTiming();
    unlink(strPath.c_str());
    state.ResumeTiming();
    if (!FnWriteAll(strPath, 0)) state.SkipWithError("batch write failed");
  }
  FnCount(state, strPath);
}
BENCHMARK(BM_BatchWriteNewFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every key of a 100,000-key file changed in one batch.
void BM_BatchWriteUpdate(benchmark::State& state) {
  std::string strPath = FnPath("update.ini");
  if (!FnWriteAll(strPath, 0)) state.SkipWithError("setup failed");
  int nRound = 0;
  for (auto _ : state)
    if (!FnWriteAll(strPath, ++nRound % 10)) state.SkipWithError("batch write failed");
  FnCount(state, strPath);
}
BENCHMARK(BM_BatchWriteUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes by one durable replacement (write, fsync, rename, folder).
void BM_DirectWrite(benchmark::State& state) {
  std::string strSource = FnPath("source.ini"), strData, strPath = FnPath("direct.ini");
  if (!FnWriteAll(strSource, 0) || !zobench::FnReadFile(strSource, strData)) state.SkipWithError("setup failed");
  for (auto _ : state)
    if (!zobench::FnWriteDurable(strPath, strData)) state.SkipWithError("write failed");
  FnCount(state, strPath);
}
BENCHMARK(BM_DirectWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every key of a 100,000-key file read in one batch.
void BM_BatchRead(benchmark::State& state) {
  std::string strPath = FnPath("read.ini");
  if (!FnWriteAll(strPath, 0)) state.SkipWithError("setup failed");
  char szBuf[1024];
  for (auto _ : state) {
    CProfileBatch batch(strPath.c_str());
    for (int i = 0; i < kKeys; ++i) {
      DWORD n = GetPrivateProfileStringA("keys", FnKey(i).c_str(), "", szBuf, sizeof szBuf, strPath.c_str());
      if (n == 0) state.SkipWithError("key missing");
    }
  }
  FnCount(state, strPath);
}
BENCHMARK(BM_BatchRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file read whole.
void BM_DirectRead(benchmark::State& state) {
  std::string strPath = FnPath("read.ini"), strData;
  if (!FnWriteAll(strPath, 0)) state.SkipWithError("setup failed");
  for (auto _ : state) {
    if (!zobench::FnReadFile(strPath, strData)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(strData.data());
  }
  FnCount(state, strPath);
}
BENCHMARK(BM_DirectRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// One key read outside a batch: the whole file parsed for one value.
void BM_SingleReadNoBatch(benchmark::State& state) {
  std::string strPath = FnPath("read.ini");
  if (!FnWriteAll(strPath, 0)) state.SkipWithError("setup failed");
  char szBuf[1024];
  for (auto _ : state)
    if (GetPrivateProfileStringA("keys", FnKey(kKeys - 1).c_str(), "", szBuf, sizeof szBuf, strPath.c_str()) == 0)
      state.SkipWithError("key missing");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(zobench::FnFileSize(strPath)));
}
BENCHMARK(BM_SingleReadNoBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!zobench::FnInitBenchDir("ini_bench")) return 1;
  printf("folder: %s (%s)\n", zobench::FnBenchDir().c_str(), zobench::FnFileSystemName(zobench::FnBenchDir()).c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zobench::FnRemoveBenchDir();
  return 0;
}
