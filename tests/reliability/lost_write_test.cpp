// tests/reliability/lost_write_test.cpp — a container save whose single
// write fails inside the storage library (the library's own allocations do
// not go through the platform allocator) must fail as a whole: the save
// returns 0, the old file stays as it was, and the store keeps its change
// for the next flush. Likewise a load, and the file service's read of a
// file whole, that run out of memory fail and keep nothing open.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "FaultWalk.h"
#include "FileService.h"
#include "Portable.h"
#include "ReliabilitySupport.h"
#include "TempDir.h"

// This program's operator new can refuse the next large allocation (the
// copy of a large value into the container), or the k-th large one from now
// (g_nFailLargeIn counts them down).
static std::atomic<bool> g_bFailNextLarge(false);
static std::atomic<long> g_nFailLargeIn(0);
static const size_t kLarge = 64 * 1024;

void* operator new(size_t nSize) {
  if (nSize >= kLarge && g_bFailNextLarge.exchange(false)) throw std::bad_alloc();
  if (nSize >= kLarge && g_nFailLargeIn.load() > 0 && --g_nFailLargeIn == 0) throw std::bad_alloc();
  void* p = malloc(nSize != 0 ? nSize : 1);
  if (p == NULL) throw std::bad_alloc();
  return p;
}
// The other forms follow it.
#include "ReplacedNew.h"

namespace {

using zotest::Backend;
using zotest::CTestStore;

TEST(ReliabilityRegression, ContainerSaveFailsWhenAWriteIsLost) {
  zotest::CTempDir dir;
  const std::string strDir = dir.Dir();
  {
    CTestStore store(Backend::Container);
    store.fnLoad(strDir.c_str(), "d");
    ASSERT_EQ(1, store.fnSetInt("n", 1));
    ASSERT_EQ(1, store.fnSave());
  }
  const std::string strOld = zotest::ReadBytes(dir.File("Nd"));
  const CString strLarge(std::string(100000, 'x').c_str());
  {
    CTestStore store(Backend::Container);
    store.fnLoad(strDir.c_str(), "d");
    ASSERT_EQ(1, store.fnSetString("big", strLarge));
    g_bFailNextLarge = true;
    store.fnUpdateData();
    EXPECT_FALSE(g_bFailNextLarge.load()) << "the fault was not reached";
    EXPECT_EQ(strOld, zotest::ReadBytes(dir.File("Nd"))) << "a save that lost a write changed the file";
    EXPECT_TRUE(store.IsModified()) << "the failed flush is retried";
  }  // the destructor's flush writes it now
  CTestStore again(Backend::Container);
  again.fnLoad(strDir.c_str(), "d");
  CString strBack;
  ASSERT_EQ(1, again.fnGetString("big", strBack));
  EXPECT_EQ(100000, strBack.GetLength());
}

// An INI load whose engine runs out of memory in a read (the file's bytes,
// its lines, the check of a long section's names) fails and stays pending;
// it never takes the empty text of that read for the file's.
TEST(ReliabilityRegression, IniLoadFailsWhenTheEngineRunsOutOfMemory) {
  zotest::CTempDir dir;
  const std::string strDir = dir.Dir();
  std::string strExpected;
  {
    CTestStore store(Backend::Ini);
    store.fnLoad(strDir.c_str(), "d");
    ASSERT_EQ(1, zorel::FillStore(store, 1, 40000));
    ASSERT_EQ(1, store.fnSave());
    strExpected = store.Snapshot();
  }
  const std::string strFile = zotest::ReadBytes(dir.File("Nd"));
  zotest::WalkFaults(zotest::CountdownFault("large allocation", g_nFailLargeIn), [&](zotest::CFaultRun& run) {
    CTestStore store(Backend::Ini);
    store.SetAutoSave(FALSE);
    store.fnLoad(strDir.c_str(), "d");
    run.Arm();
    BOOL bLoaded = store.fnInternalLoad();
    bool bReached = run.Disarm();
    EXPECT_EQ(std::vector<std::string>{"Nd"}, dir.Names()) << "nothing left beside the file";
    if (!bReached) {
      EXPECT_TRUE(bLoaded);
      EXPECT_EQ(strExpected, store.Snapshot());
      return;
    }
    EXPECT_FALSE(bLoaded) << "a load that lost a read reported success";
    EXPECT_TRUE(store.IsPending());
    ASSERT_TRUE(store.fnInternalLoad()) << "the retry";
    EXPECT_EQ(strExpected, store.Snapshot());
  });
  EXPECT_EQ(strFile, zotest::ReadBytes(dir.File("Nd")));
}

// The file service's read of a file whole, with or without its lock, that
// cannot have the buffer for the file's bytes fails with ZO_FILE_NOMEM and
// gives back the descriptor it read through and the lock it took.
TEST(ReliabilityRegression, FileReadOutOfMemoryKeepsNothingOpen) {
  ZO_POSIX_ONLY("the process's descriptors, counted in /proc");
#ifndef _WIN32
  zotest::CTempDir dir;
  const std::string strPath = dir.File("big.dat");
  zotest::WriteBytes(strPath, std::string(100000, 'x'));
  auto fnDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  for (bool bLock : {false, true}) {
    SCOPED_TRACE(bLock ? "Open" : "ReadOnly");
    const auto nBefore = fnDescriptors();
    {
      CFileTransaction t;
      g_bFailNextLarge = true;
      EXPECT_EQ(ZO_FILE_NOMEM, bLock ? t.Open(strPath.c_str(), 0) : t.ReadOnly(strPath.c_str()));
      EXPECT_FALSE(g_bFailNextLarge.exchange(false)) << "the fault was not reached";
      EXPECT_FALSE(t.IsOpen());
      EXPECT_EQ(nBefore, fnDescriptors()) << "a descriptor left open";
      CFileTransaction other;
      EXPECT_EQ(ZO_FILE_OK, other.Open(strPath.c_str(), 0)) << "the lock is free";
      EXPECT_EQ(100000u, other.GetSize());
    }
  }
#endif
}

}  // namespace
