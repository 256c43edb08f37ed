// tests/reliability/ReliabilitySupport.h — what the reliability suites share:
// the quick and long modes, a seeded random source, stores and journals
// filled in a known way (the suites start their children through
// ChildProcess.h).
//
// Quick mode (the default) is what ctest runs; ZO_RELIABILITY_LONG=1 selects
// the long mode with more trials and the full sizes. ZO_RELIABILITY_SEED
// replaces the fixed seed, so a failing long run can be replayed.
#ifndef ZOUNDATA_TESTS_RELIABILITY_RELIABILITYSUPPORT_H_
#define ZOUNDATA_TESTS_RELIABILITY_RELIABILITYSUPPORT_H_

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Portable.h"
#include "Backend.h"
#include "TempDir.h"
#include "TestStore.h"
#include "UndefItem.h"
#include "zoTimeBombData.h"
#include "zoUndefData.h"

namespace zorel {

// TRUE when ZO_RELIABILITY_LONG=1 asks for the long mode.
inline bool LongMode() {
  const char* psz = getenv("ZO_RELIABILITY_LONG");
  return psz != nullptr && strcmp(psz, "1") == 0;
}
// nQuick in quick mode, nLong in long mode.
inline int Trials(int nQuick, int nLong) { return LongMode() ? nLong : nQuick; }

// The seed of every random choice: ZO_RELIABILITY_SEED or a fixed one.
inline unsigned Seed() {
  const char* psz = getenv("ZO_RELIABILITY_SEED");
  return psz != nullptr ? static_cast<unsigned>(strtoul(psz, nullptr, 10)) : 20240611u;
}

using zotest::Backend;
using zotest::CTestStore;

// Fills a store with a content that depends on nVersion: ints, strings, an
// int list and a string list, nValues values in all (mostly list elements).
// 1 when every call succeeded.
inline int FillStore(CzoUndefData& store, int nVersion, int nValues) {
  char sz[64];
  int nSmall = nValues / 20 + 1;
  for (int i = 0; i < nSmall; i++) {
    snprintf(sz, sizeof sz, "int%d", i);
    if (!store.fnSetInt(sz, nVersion * 1000003 + i)) return 0;
    snprintf(sz, sizeof sz, "str%d", i);
    char szValue[64];
    snprintf(szValue, sizeof szValue, "v%d-%d", nVersion, i);
    if (!store.fnSetString(sz, szValue)) return 0;
  }
  // A list is replaced whole: the old one goes, the new one has a length of
  // its own, so that a mix of versions cannot look whole.
  store.fnRemoveIntArray("ids");
  store.fnRemoveStringArray("names");
  int nList = (nValues - 2 * nSmall) / 2 + nVersion;
  for (int i = 0; i < nList; i++) {
    if (!store.fnArrayAddInt("ids", nVersion * 7919 + i)) return 0;
    snprintf(sz, sizeof sz, "n%d.%d", nVersion, i);
    if (!store.fnArrayAddString("names", sz)) return 0;
  }
  return 1;
}

// A journal line time: 2024-03-05 at that local hour (TZ is set to UTC by
// the suites, so the sections are the same on every machine).
inline CTime LineTime(int nHour, int nMin = 0) { return CTime(2024, 3, 5, nHour, nMin, 0); }

inline void UseUtc() {
  zotest::SetEnv("TZ", "UTC");
  tzset();
}

// A suite run over both back ends, in UTC, with a fresh folder per case.
class CBackendTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { UseUtc(); }
  std::string Dir() const { return m_dir.Dir(); }
  zotest::CTempDir m_dir;
};

// Monotonic microseconds, for spacing kills (never for assertions).
inline long long NowUs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Prints a figure for docs/reliability.md on the test's output.
inline void Figure(const std::string& strWhat, long long n) {
  printf("[ figure ] %s: %lld\n", strWhat.c_str(), n);
  fflush(stdout);
}

}  // namespace zorel

#endif  // ZOUNDATA_TESTS_RELIABILITY_RELIABILITYSUPPORT_H_
