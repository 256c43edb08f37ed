// bench/BenchMain.h — the start shared by the Google Benchmark programs of
// the store and the journal: local time in UTC (a journal section is named
// after the time of day), the library's options, the bench folder, and the
// context every report names (build type, what is fsynced, where the files
// are).
#ifndef ZOUNDATA_BENCH_BENCHMAIN_H_
#define ZOUNDATA_BENCH_BENCHMAIN_H_

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include "BenchEnv.h"

namespace zobench {

// False when an option was not understood or the folder cannot be made.
inline bool FnStartBench(int* pArgc, char** argv, const char* pszProgram, const char* pszFsync) {
  setenv("TZ", "UTC", 1);
  tzset();
  benchmark::Initialize(pArgc, argv);
  if (benchmark::ReportUnrecognizedArguments(*pArgc, argv)) return false;
  if (!FnInitBenchDir(pszProgram)) return false;
  benchmark::AddCustomContext("zo_build_type", ZO_BUILD_TYPE);
  benchmark::AddCustomContext("zo_fsync", pszFsync);
  benchmark::AddCustomContext("zo_bench_dir", FnBenchDir() + " on " + FnFileSystemName(FnBenchDir()));
  return true;
}

}  // namespace zobench

#endif  // ZOUNDATA_BENCH_BENCHMAIN_H_
