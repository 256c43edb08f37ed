// tests/store/UndefPool_test.cpp — the entries' memory: objects of a size
// come back to be handed out again, the pool knows its own objects from
// others, a failed block leaves it as it was, a store that keeps creating
// and removing entries stops allocating once its pool has room, and the
// texts a load reads live in the pool through every later change.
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

// A load makes its texts longer than a string keeps inside itself in the
// pool (a few blocks, not one heap block each); the strings then change,
// grow, shrink, move with their list and go, and every value stays exact
// through a save and a second load (the sanitizers see any free of pool
// room, or any write past it).
TEST(UndefPoolTest, LoadedTextsLiveInThePoolThroughEveryChange) {
  const int kTexts = 200;
  auto fnText = [](int i, const char* pszWhat) {
    return CString((std::string(pszWhat) + " number " + std::to_string(i) + ", past the inner room").c_str());
  };
  for (Backend backend : {Backend::Ini, Backend::Container}) {
    SCOPED_TRACE(zotest::BackendName(backend));
    CTempDir dir;
    {
      CTestStore store(backend);
      ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
      for (int i = 0; i < kTexts; i++) {
        ASSERT_EQ(1, store.fnSetString(fnText(i, "name"), fnText(i, "value")));
        ASSERT_EQ(1, store.fnArrayAddString("list", fnText(i, "element")));
      }
      ASSERT_EQ(TRUE, store.fnSave());
    }
    CTestStore store(backend);
    store.SetAutoSave(FALSE);
    ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
    long nBefore = zoAllocCount();
    CString strValue;
    ASSERT_EQ(TRUE, store.fnGetString(fnText(0, "name"), strValue));
    EXPECT_LT(zoAllocCount() - nBefore, kTexts) << "the load made a heap block per text";
    for (int i = 0; i < kTexts; i++) {
      const CString strName = fnText(i, "name");
      switch (i % 4) {
        case 0:  // longer than the room lent
          ASSERT_EQ(1, store.fnSetString(strName, fnText(i, "value") + fnText(i, ", and longer")));
          break;
        case 1:  // short, inside the object
          ASSERT_EQ(1, store.fnSetString(strName, "short"));
          break;
        case 2:
          ASSERT_EQ(1, store.fnRemoveString(strName));
          break;
        default:  // kept as loaded
          break;
      }
      ASSERT_EQ(1, store.fnArrayAddString("list", fnText(i, "added")));  // the list grows and moves
    }
    auto fnCheck = [&](CTestStore& st) {
      for (int i = 0; i < kTexts; i++) {
        CString strGot;
        const BOOL bThere = st.fnGetString(fnText(i, "name"), strGot);
        EXPECT_EQ(i % 4 != 2, bThere == TRUE) << i;
        const CString arrExpected[4] = {fnText(i, "value") + fnText(i, ", and longer"), "short", "",
                                        fnText(i, "value")};
        EXPECT_EQ(arrExpected[i % 4], strGot) << i;
        ASSERT_EQ(TRUE, st.fnGetStringFromArray("list", i, strGot));
        EXPECT_EQ(fnText(i, "element"), strGot) << i;
        ASSERT_EQ(TRUE, st.fnGetStringFromArray("list", kTexts + i, strGot));
        EXPECT_EQ(fnText(i, "added"), strGot) << i;
      }
    };
    fnCheck(store);
    ASSERT_EQ(TRUE, store.fnSave());
    CTestStore storeAgain(backend);
    ASSERT_EQ(TRUE, storeAgain.fnLoad(dir.Dir().c_str(), "d"));
    fnCheck(storeAgain);
  }
}

}  // namespace
