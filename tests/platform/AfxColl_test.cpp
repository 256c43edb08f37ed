// tests/platform/AfxColl_test.cpp — CArray, CPtrArray and CStringArray: the
// growth rule, zero-filled slots, removal, allocation failure.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AfxColl.h"
#include "PlatformFaults.h"

namespace {

// The distinct room sizes an array passes through while elements are
// appended one at a time up to nCount.
template <class ARRAY, class FN>
std::vector<int> RoomSequence(ARRAY& arr, int nCount, FN fnAdd) {
  std::vector<int> vecRoom;
  for (int i = 0; i < nCount; i++) {
    fnAdd(arr, i);
    if (vecRoom.empty() || vecRoom.back() != arr.GetAllocSize()) vecRoom.push_back(arr.GetAllocSize());
  }
  return vecRoom;
}

// Checks the growth rule on a room sequence: 1, 5, 9, ..., 33, then by an
// eighth of the count, then by 1024 from 8192 on.
void ExpectGrowthRule(const std::vector<int>& vecRoom) {
  const int anStart[] = {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46, 51, 57, 64, 72, 81};
  ASSERT_GE(vecRoom.size(), sizeof(anStart) / sizeof(anStart[0]));
  for (size_t i = 0; i < sizeof(anStart) / sizeof(anStart[0]); i++) EXPECT_EQ(anStart[i], vecRoom[i]) << "step " << i;
  for (size_t i = 1; i < vecRoom.size(); i++) {
    int nPrev = vecRoom[i - 1];
    int nStep = nPrev / 8;
    if (nStep < 4) nStep = 4;
    if (nStep > 1024) nStep = 1024;
    EXPECT_EQ(nPrev + nStep, vecRoom[i]) << "after room " << nPrev;
  }
  bool bSawBigSteps = false;
  for (size_t i = 1; i < vecRoom.size(); i++)
    if (vecRoom[i - 1] >= 8192) {
      EXPECT_EQ(1024, vecRoom[i] - vecRoom[i - 1]);
      bSawBigSteps = true;
    }
  EXPECT_TRUE(bSawBigSteps);
}

TEST(CArrayTest, GrowthSequence) {
  CArray<int, int> arr;
  ExpectGrowthRule(RoomSequence(arr, 12000, [](CArray<int, int>& a, int i) { a.Add(i); }));
  ASSERT_EQ(12000, arr.GetSize());
  for (int i = 0; i < 12000; i++) ASSERT_EQ(i, arr[i]);
  CPtrArray arrPtr;
  ExpectGrowthRule(RoomSequence(arrPtr, 12000, [](CPtrArray& a, int i) { a.Add(&a + i); }));
}

TEST(CArrayTest, FirstAllocationTakesTheGrowByAndGrowByIsKept) {
  CArray<int, int> arr;
  arr.SetSize(10);
  EXPECT_EQ(10, arr.GetAllocSize());
  arr.Add(1);
  EXPECT_EQ(14, arr.GetAllocSize());  // 10 + max(4, 10/8)
  arr.SetSize(100);
  EXPECT_EQ(100, arr.GetAllocSize());  // the size asked for beats the step
  // A grow-by set before the first allocation sizes it: a list whose length
  // is known is allocated once.
  CArray<int, int> arrStep;
  arrStep.SetSize(0, 16);
  arrStep.Add(1);
  EXPECT_EQ(16, arrStep.GetAllocSize());
  for (int i = 2; i <= 16; i++) arrStep.Add(i);
  EXPECT_EQ(16, arrStep.GetAllocSize());
  arrStep.Add(17);
  EXPECT_EQ(32, arrStep.GetAllocSize());
  CStringArray arrText;
  arrText.SetSize(0, 3);
  arrText.Add("a");
  EXPECT_EQ(3, arrText.GetAllocSize());
  arrText.SetSize(5);
  EXPECT_EQ(6, arrText.GetAllocSize());  // 3 + 3 beats the 5 asked for
}

TEST(CArrayTest, NewSlotsAreZero) {
  CArray<int, int> arr;
  for (int i = 1; i <= 5; i++) arr.Add(i);
  arr.SetSize(20);
  for (int i = 5; i < 20; i++) EXPECT_EQ(0, arr[i]) << i;
  arr.RemoveAt(1, 2);
  ASSERT_EQ(18, arr.GetSize());
  EXPECT_EQ(1, arr[0]);
  EXPECT_EQ(4, arr[1]);
  EXPECT_EQ(5, arr[2]);
  arr.SetSize(2);
  arr.SetSize(4);  // within the room: the old values are not seen again
  EXPECT_EQ(0, arr[2]);
  EXPECT_EQ(0, arr[3]);
  arr.SetAtGrow(30, 7);
  EXPECT_EQ(31, arr.GetSize());
  EXPECT_EQ(0, arr[29]);
  EXPECT_EQ(7, arr.GetAt(30));
  arr.RemoveAll();
  EXPECT_EQ(0, arr.GetSize());
  EXPECT_EQ(0, arr.GetAllocSize());
  EXPECT_EQ(nullptr, arr.GetData());
}

TEST(CStringArrayTest, GrowthSequenceAndContents) {
  CStringArray arr;
  ExpectGrowthRule(RoomSequence(arr, 9000, [](CStringArray& a, int i) { a.Add(i % 100 == 0 ? "" : "s"); }));
  EXPECT_EQ(9000, arr.GetSize());
  EXPECT_STREQ("", arr[0]);
  EXPECT_STREQ("s", arr[1]);
}

TEST(CStringArrayTest, SlotsRemovalAndAssignment) {
  CStringArray arr;
  EXPECT_EQ(0, arr.Add("a"));
  EXPECT_EQ(1, arr.Add(CString("b")));
  arr.SetAtGrow(5, "f");
  ASSERT_EQ(6, arr.GetSize());
  for (int i = 2; i < 5; i++) EXPECT_TRUE(arr[i].IsEmpty()) << i;
  EXPECT_STREQ("f", arr.GetAt(5));
  arr.SetAt(2, "c");
  arr[3] = "d";
  arr.ElementAt(4) += "e";
  arr.SetAtGrow(0, CString("A"));
  arr.RemoveAt(1, 2);
  ASSERT_EQ(4, arr.GetSize());
  const char* apszExpected[] = {"A", "d", "e", "f"};
  for (int i = 0; i < 4; i++) EXPECT_STREQ(apszExpected[i], arr[i]) << i;
  arr.SetSize(2);
  arr.SetSize(4);  // within the room: new, empty strings
  EXPECT_TRUE(arr[2].IsEmpty());
  EXPECT_TRUE(arr[3].IsEmpty());
  EXPECT_EQ(3, arr.GetUpperBound());
  arr.RemoveAll();
  EXPECT_EQ(0, arr.GetCount());
  EXPECT_EQ(0, arr.GetAllocSize());
}

// The array moves its strings as C++ relocates objects: growing it,
// removing from its middle and setting past its end move every string to
// its new slot without copying a text. A heap buffer and lent room (on the
// stack here, so that a free of it would be caught) stay where they were, a
// short text moves into its new slot, and the growth's one allocation is
// the array's own block.
TEST(CStringArrayTest, GrowthAndRemovalMoveStringsWithTheirBuffers) {
  const int kCount = 30;
  char achRoom[kCount][32];
  CStringArray arr;
  std::vector<std::string> vecText;
  std::vector<LPCTSTR> vecBuffer;  // of each heap or lent text
  for (int i = 0; i < kCount; i++) {
    const std::string strIndex = std::to_string(i);
    if (i % 3 == 0) {
      vecText.push_back("short " + strIndex);
      arr.Add(vecText.back().c_str());
    } else if (i % 3 == 1) {
      vecText.push_back("a text past the inner room, number " + strIndex);
      arr.Add(vecText.back().c_str());
    } else {
      vecText.push_back("lent room, number " + strIndex + std::string(8, '.'));
      const int n = static_cast<int>(vecText.back().size());
      arr.SetSize(i + 1);
      LPTSTR p = arr[i].GetBufferAt(achRoom[i], n);
      memcpy(p, vecText.back().data(), static_cast<size_t>(n));
      arr[i].ReleaseBuffer(n);
    }
    vecBuffer.push_back(i % 3 == 0 ? nullptr : static_cast<LPCTSTR>(arr[i]));
  }
  auto fnExpect = [&](const char* pszAfter, const std::vector<int>& vecFrom) {
    SCOPED_TRACE(pszAfter);
    for (size_t i = 0; i < vecFrom.size(); i++) {
      const int nFrom = vecFrom[i];
      const CString& str = arr[static_cast<int>(i)];
      EXPECT_EQ(vecText[nFrom], std::string(static_cast<LPCTSTR>(str), str.GetLength())) << "slot " << i;
      if (vecBuffer[nFrom] != nullptr) {
        EXPECT_EQ(vecBuffer[nFrom], static_cast<LPCTSTR>(str)) << "slot " << i;
      } else {
        const char* pSlot = reinterpret_cast<const char*>(&str);
        EXPECT_TRUE(static_cast<LPCTSTR>(str) >= pSlot && static_cast<LPCTSTR>(str) < pSlot + sizeof(CString))
            << "slot " << i;
      }
    }
  };
  std::vector<int> vecFrom;
  for (int i = 0; i < kCount; i++) vecFrom.push_back(i);
  const long nBefore = zoAllocCount();
  arr.SetSize(arr.GetAllocSize() + 100);
  EXPECT_EQ(nBefore + 1, zoAllocCount());
  arr.SetSize(kCount);
  fnExpect("growth", vecFrom);
  arr.RemoveAt(4, 7);
  vecFrom.erase(vecFrom.begin() + 4, vecFrom.begin() + 11);
  fnExpect("removal", vecFrom);
  arr.SetAtGrow(arr.GetAllocSize() + 40, "past the end");
  fnExpect("set past the end", vecFrom);
  EXPECT_STREQ("past the end", arr[arr.GetUpperBound()]);
}

// Walks the k-th allocation of fnOp failing, k = 1, 2, ..., until a run
// reaches no fault; each failing run must throw a CMemoryException* and
// leave the array as it was (size, room, storage and every element).
template <class ARRAY, class SNAP>
void WalkAllocFaults(const char* pszWhat, const std::function<void(ARRAY&)>& fnSetup,
                     const std::function<void(ARRAY&)>& fnOp, SNAP fnSnap) {
  SCOPED_TRACE(pszWhat);
  zotest::WalkAllocThrows<ARRAY>(
      fnSetup, fnOp, [&](const ARRAY& arr) { return std::make_pair(arr.GetAllocSize(), fnSnap(arr)); },
      [](const ARRAY&) {});
}

std::vector<std::string> SnapStrings(const CStringArray& arr) {
  std::vector<std::string> vec;
  for (int i = 0; i < arr.GetSize(); i++) vec.emplace_back(static_cast<LPCTSTR>(arr[i]), arr[i].GetLength());
  vec.push_back(std::to_string(reinterpret_cast<uintptr_t>(arr.GetSize() ? &arr[0] : nullptr)));
  return vec;
}

std::vector<uintptr_t> SnapInts(const CArray<int, int>& arr) {
  std::vector<uintptr_t> vec(arr.GetData(), arr.GetData() + arr.GetSize());
  vec.push_back(reinterpret_cast<uintptr_t>(arr.GetData()));
  return vec;
}

TEST(CArrayFaultTest, FailedGrowthLeavesArrayAsItWas) {
  using IntArray = CArray<int, int>;
  auto fnFull = [](IntArray& a) {
    for (int i = 0; i < 5; i++) a.Add(i + 1);  // room 5: full
  };
  WalkAllocFaults<IntArray>(
      "int add", fnFull, [](IntArray& a) { a.Add(9); }, SnapInts);
  WalkAllocFaults<IntArray>(
      "int set size", fnFull, [](IntArray& a) { a.SetSize(1000); }, SnapInts);
  WalkAllocFaults<IntArray>(
      "int first add", [](IntArray&) {}, [](IntArray& a) { a.Add(1); }, SnapInts);
}

TEST(CStringArrayFaultTest, FailedGrowthOrCopyLeavesArrayAsItWas) {
  auto fnFull = [](CStringArray& a) {
    for (int i = 0; i < 5; i++) a.Add(CString('a' + i, i + 1));  // room 5: full
  };
  auto fnRoom = [](CStringArray& a) {
    a.SetSize(4);
    a.SetSize(1);  // room 4, one element
    a[0] = "x";
  };
  WalkAllocFaults<CStringArray>(
      "string add", fnFull, [](CStringArray& a) { a.Add("new"); }, SnapStrings);
  WalkAllocFaults<CStringArray>(
      "string add CString", fnFull, [](CStringArray& a) { a.Add(CString("new")); }, SnapStrings);
  // The copy of a text past a CString's inner room allocates.
  WalkAllocFaults<CStringArray>(
      "string add with room", fnRoom, [](CStringArray& a) { a.Add("a new element past the inner room"); }, SnapStrings);
  WalkAllocFaults<CStringArray>(
      "string set at grow", fnFull, [](CStringArray& a) { a.SetAtGrow(40, "far"); }, SnapStrings);
  WalkAllocFaults<CStringArray>(
      "string set size", fnFull, [](CStringArray& a) { a.SetSize(64); }, SnapStrings);
}

}  // namespace
