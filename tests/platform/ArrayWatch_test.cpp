// tests/platform/ArrayWatch_test.cpp — CArrayWatch, in whichever form the
// program is built with (the stand-in's, or the plain one of the build for
// MFC): an array left alone holds what was taken; every change through the
// array's members to one of the first nCount elements, or to the count,
// makes the watch say so; and whenever it says that the array holds, the
// array's elements are those taken.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ArrayWatch.h"
#include "PlatformFaults.h"

namespace {

// An array of kCount distinct pointers into a buffer of the test.
const int kCount = 12;

class ArrayWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kCount; i++) m_arr.Add(&m_achItems[i]);
    m_watch.fnTake(m_arr);
  }
  // TRUE when arr's first nCount elements are those the watch took.
  bool FirstAreTaken(int nCount) {
    if (m_arr.GetSize() < nCount || m_watch.fnCount() < nCount) return false;
    const void* const* ppTaken = m_watch.fnTaken(m_arr);
    for (int i = 0; i < nCount; i++)
      if (m_arr.GetAt(i) != ppTaken[i]) return false;
    return true;
  }
  char m_achItems[2 * kCount];
  CPtrArray m_arr;
  CArrayWatch m_watch;
};

TEST_F(ArrayWatchTest, LeftAloneItHolds) {
  EXPECT_TRUE(m_watch.fnIsTaken());
  EXPECT_EQ(kCount, m_watch.fnCount());
  EXPECT_TRUE(m_watch.fnHoldsAll(m_arr));
  for (int n = 0; n <= kCount; n++) EXPECT_TRUE(m_watch.fnHoldsFirst(m_arr, n)) << n;
  EXPECT_TRUE(m_watch.fnSync(m_arr));
  // Reads change nothing.
  const CPtrArray& arrRead = m_arr;
  for (int i = 0; i < kCount; i++) EXPECT_EQ(&m_achItems[i], arrRead.GetAt(i));
  EXPECT_TRUE(m_watch.fnHoldsAll(m_arr));
  m_watch.fnClear();
  EXPECT_FALSE(m_watch.fnHoldsAll(m_arr));
  EXPECT_FALSE(m_watch.fnHoldsFirst(m_arr, 1));
}

// Each change, made at position nAt through the array's members: the watch
// no longer holds the first nAt + 1 elements nor all of them, and whatever
// it still says it holds is so.
TEST_F(ArrayWatchTest, EveryChangeIsSeen) {
  struct CCase {
    const char* pszWhat;
    int nAt;  // the first position the change touches
    std::function<void(CPtrArray&, char*)> fnChange;
  };
  const CCase arrCases[] = {
      {"set", 3, [](CPtrArray& a, char* p) { a.SetAt(3, p + kCount); }},
      {"write through operator[]", 0, [](CPtrArray& a, char* p) { a[0] = p + kCount + 1; }},
      {"write through ElementAt", 11, [](CPtrArray& a, char* p) { a.ElementAt(11) = p + kCount + 2; }},
      {"swap", 2,
       [](CPtrArray& a, char*) {
         void* pTmp = a[2];
         a[2] = a[9];
         a[9] = pTmp;
       }},
      {"remove and add back", 5,
       [](CPtrArray& a, char*) {
         void* pItem = a.GetAt(5);
         a.RemoveAt(5);
         a.Add(pItem);
       }},
      {"append", kCount, [](CPtrArray& a, char* p) { a.Add(p + kCount); }},
      {"shrink", kCount - 1, [](CPtrArray& a, char*) { a.SetSize(kCount - 1); }},
      {"empty", 0, [](CPtrArray& a, char*) { a.RemoveAll(); }},
      {"empty and fill again in the same order", 7,
       [](CPtrArray& a, char* p) {
         a.RemoveAll();
         for (int i = 0; i < kCount; i++) a.Add(p + i);
         a.SetAt(7, p + kCount);
       }},
  };
  for (const CCase& c : arrCases) {
    SCOPED_TRACE(c.pszWhat);
    m_arr.RemoveAll();
    for (int i = 0; i < kCount; i++) m_arr.Add(&m_achItems[i]);
    m_watch.fnTake(m_arr);
    c.fnChange(m_arr, m_achItems);
    EXPECT_FALSE(m_watch.fnHoldsAll(m_arr));
    if (c.nAt < kCount) {
      EXPECT_FALSE(m_watch.fnHoldsFirst(m_arr, c.nAt + 1));
    }
    for (int n = 0; n <= kCount; n++) {
      if (m_watch.fnHoldsFirst(m_arr, n)) {
        EXPECT_TRUE(FirstAreTaken(n)) << "said to hold the first " << n;
      }
    }
  }
}

// The owner's own append and removal, told to the watch, keep it holding.
TEST_F(ArrayWatchTest, TheOwnersChangesAreFollowed) {
  m_arr.Add(&m_achItems[kCount]);
  m_watch.fnAppended(m_arr);
  EXPECT_TRUE(m_watch.fnHoldsAll(m_arr));
  EXPECT_EQ(kCount + 1, m_watch.fnCount());
  m_arr.RemoveAt(4);
  m_watch.fnRemoved(m_arr, 4);
  EXPECT_TRUE(m_watch.fnHoldsAll(m_arr));
  EXPECT_TRUE(FirstAreTaken(kCount));
  for (int i = 0; i < 40; i++) {
    m_arr.Add(&m_achItems[i % (2 * kCount)]);
    m_watch.fnAppended(m_arr);
  }
  EXPECT_TRUE(m_watch.fnHoldsAll(m_arr));
  EXPECT_TRUE(FirstAreTaken(m_arr.GetSize()));
}

// Where the watch allocates (the plain form's copy), a failed allocation
// throws CMemoryException* and leaves it holding nothing, never a copy it
// would wrongly answer from. The array has its room before, so that only
// the watch allocates.
TEST_F(ArrayWatchTest, FailedAllocationLeavesNothingTaken) {
  m_arr.SetSize(400);
  m_arr.SetSize(100);
  for (int i = 0; i < 100; i++) m_arr[i] = &m_achItems[i % kCount];
  for (long k = 1; k <= 3; k++) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    m_arr.SetSize(100);
    CArrayWatch watch;
    zoFailAllocAfter(k);
    bool bThrown = false;
    try {
      watch.fnTake(m_arr);
      for (int i = 0; i < 200; i++) {
        m_arr.Add(&m_achItems[i % kCount]);
        watch.fnAppended(m_arr);
      }
    } catch (CMemoryException* e) {
      e->Delete();
      bThrown = true;
    }
    const bool bReached = zoAllocFaultPending() == FALSE;
    zoFailAllocAfter(0);
    EXPECT_EQ(bReached, bThrown);
    if (bThrown) {
      EXPECT_FALSE(watch.fnIsTaken());
      EXPECT_FALSE(watch.fnHoldsAll(m_arr));
    } else {
      EXPECT_TRUE(watch.fnHoldsAll(m_arr));
    }
  }
}

}  // namespace
