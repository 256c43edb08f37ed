// tests/store/UndefPool_test.cpp — the entries' memory: objects of a size
// come back to be handed out again, the pool knows its own objects from
// others, a failed block leaves it as it was, and a store that keeps
// creating and removing entries stops allocating once its pool has room.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "PlatformFaults.h"
#include "UndefPool.h"
#include "UndefTestSupport.h"

namespace {

using zotest::Backend;
using zotest::CTempDir;
using zotest::CTestStore;

TEST(UndefPoolTest, ObjectsComeBackAndOthersAreNotTaken) {
  CUndefPool pool;
  std::vector<void*> arrSmall, arrLarge;
  for (int i = 0; i < 500; i++) {
    arrSmall.push_back(pool.fnAlloc(48));
    arrLarge.push_back(pool.fnAlloc(80));
  }
  std::set<void*> setAll(arrSmall.begin(), arrSmall.end());
  setAll.insert(arrLarge.begin(), arrLarge.end());
  EXPECT_EQ(1000u, setAll.size());  // no object handed out twice
  for (void* p : arrSmall) EXPECT_TRUE(pool.fnOwns(p));
  // Given back, each is handed out again before any fresh room, and to its
  // own size only.
  std::set<void*> setFreed;
  for (int i = 0; i < 500; i += 2) {
    ASSERT_TRUE(pool.fnFree(arrSmall[i]));
    setFreed.insert(arrSmall[i]);
  }
  for (int i = 0; i < 100; i++) EXPECT_EQ(0u, setFreed.count(pool.fnAlloc(80)));
  for (int i = 0; i < 250; i++) EXPECT_EQ(1u, setFreed.erase(pool.fnAlloc(48)));
  // Memory of other origins is not the pool's.
  void* pHeap = zoAlloc(48);
  int nLocal = 0;
  EXPECT_FALSE(pool.fnOwns(pHeap));
  EXPECT_FALSE(pool.fnFree(pHeap));
  EXPECT_FALSE(pool.fnOwns(&nLocal));
  zoFree(pHeap);
  // A size past the largest served is the platform allocator's.
  void* pBig = pool.fnAlloc(CUndefPool::MAX_SIZE + 1);
  EXPECT_FALSE(pool.fnOwns(pBig));
  zoFree(pBig);
}

TEST(UndefPoolTest, FailedBlockLeavesThePoolAsItWas) {
  long nReached = zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
    CUndefPool pool;
    std::vector<void*> arr;
    // Blocks of 2 and 4 KiB hold 32 and 64 of them: both are full.
    for (int i = 0; i < 96; i++) arr.push_back(pool.fnAlloc(64));
    run.Arm();
    void* p = NULL;
    try {
      p = pool.fnAlloc(64);
    } catch (CException* e) {
      e->Delete();
    }
    bool bFailed = run.Disarm();
    EXPECT_EQ(bFailed, p == NULL);
    // Whatever happened, the pool still serves and knows its objects.
    if (p == NULL) p = pool.fnAlloc(64);
    EXPECT_TRUE(pool.fnOwns(p));
    for (void* q : arr) EXPECT_TRUE(pool.fnOwns(q));
  });
  EXPECT_GT(nReached, 0);
}

// Entries made and removed in turn reuse their room: after the first
// rounds, a round allocates nothing (names and texts short enough to live
// inside their strings).
TEST(UndefPoolTest, ChurningStoreStopsAllocating) {
  for (Backend backend : {Backend::Ini, Backend::Container}) {
    CTempDir dir;
    CTestStore store(backend);
    store.SetAutoSave(FALSE);
    ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
    std::vector<CString> arrNames;
    for (int i = 0; i < 60; i++) arrNames.emplace_back(("name" + std::to_string(i)).c_str());
    const CString strValue("short");
    long nRoundAllocs = -1;
    for (int nRound = 0; nRound < 50; nRound++) {
      long nBefore = zoAllocCount();
      for (const CString& strName : arrNames) {
        ASSERT_EQ(1, store.fnSetInt(strName, nRound));
        ASSERT_EQ(1, store.fnSetString(strName, strValue));
      }
      for (const CString& strName : arrNames) {
        ASSERT_EQ(1, store.fnRemoveInt(strName));
        ASSERT_EQ(1, store.fnRemoveString(strName));
      }
      nRoundAllocs = zoAllocCount() - nBefore;
    }
    EXPECT_EQ(0, nRoundAllocs) << zotest::BackendName(backend);
    EXPECT_EQ(0, store.CountOf(0));
  }
}

}  // namespace
