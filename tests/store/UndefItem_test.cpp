// tests/store/UndefItem_test.cpp — the store's entries: names and values
// kept, list growth and order, the guarded appends.
#include <gtest/gtest.h>

#include "PlatformFaults.h"
#include "UndefItem.h"

namespace {

TEST(UndefItemTest, ValueEntriesKeepNameAndValue) {
  CUndefIntItem item("count", -7);
  EXPECT_STREQ("count", item.fnGetName());
  EXPECT_EQ(-7, item.fnGetValue());
  item.fnGetValue() = 12;  // assigned in place
  EXPECT_EQ(12, item.fnGetValue());

  CUndefStringItem str("", "");  // an empty name and an empty value are valid
  EXPECT_TRUE(str.fnGetName().IsEmpty());
  EXPECT_TRUE(str.fnGetValue().IsEmpty());
  str.fnGetValue() = "abc";
  EXPECT_STREQ("abc", str.fnGetValue());
}

TEST(UndefItemTest, ConstructorCopiesTheName) {
  CString strName("ids");
  CUndefIntArrayItem item(strName);
  strName = "other";
  EXPECT_STREQ("ids", item.fnGetName());
}

TEST(UndefItemTest, IntListAppendsInOrderAndReturnsIndexes) {
  CUndefIntArrayItem item("ids");
  EXPECT_EQ(0, item.fnGetSize());
  EXPECT_EQ(0, item.fnAdd(7));
  EXPECT_EQ(1, item.fnAdd(9));
  EXPECT_EQ(2, item.fnGetSize());
  EXPECT_EQ(7, item.fnGetAt(0));
  EXPECT_EQ(9, item.fnGetAt(1));
  for (int i = 2; i < 5000; i++) ASSERT_EQ(i, item.fnAdd(i * 3));
  for (int i = 2; i < 5000; i++) ASSERT_EQ(i * 3, item.fnGetAt(i)) << i;
}

TEST(UndefItemTest, StringListGetAtReturnsACopy) {
  CUndefStringArrayItem item("names");
  EXPECT_EQ(0, item.fnAdd("a"));
  EXPECT_EQ(1, item.fnAdd(""));
  EXPECT_EQ(2, item.fnAdd(CString("b\0c", 3)));
  CString strCopy = item.fnGetAt(0);
  strCopy = "changed";
  EXPECT_STREQ("a", item.fnGetAt(0));
  EXPECT_TRUE(item.fnGetAt(1).IsEmpty());
  EXPECT_EQ(3, item.fnGetAt(2).GetLength());  // every byte is kept
  EXPECT_EQ(3, item.fnElementAt(2).GetLength());
}

// Each allocation of an append fails in turn: the result is -1 and the list
// keeps its count and its elements, or the append worked.
TEST(UndefItemTest, FailedAppendLeavesListUnchanged) {
  for (int nStart : {0, 1, 5, 9}) {
    SCOPED_TRACE(testing::Message() << "start " << nStart);
    zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
      CUndefIntArrayItem ints("i");
      CUndefStringArrayItem strs("s");
      for (int i = 0; i < nStart; i++) {
        ints.fnAdd(i);
        strs.fnAdd("x");
      }
      const CString strValue("a rather longer element text");
      run.Arm();
      int nInt = ints.fnAdd(42);
      int nStr = strs.fnAdd(strValue);
      bool bFired = run.Disarm();
      EXPECT_TRUE(nInt == -1 || nInt == nStart);
      EXPECT_TRUE(nStr == -1 || nStr == nStart);
      EXPECT_FALSE(nInt == -1 && nStr == -1);  // one fault, one failure
      EXPECT_EQ(nInt == -1 ? nStart : nStart + 1, ints.fnGetSize());
      EXPECT_EQ(nStr == -1 ? nStart : nStart + 1, strs.fnGetSize());
      for (int i = 0; i < nStart; i++) {
        EXPECT_EQ(i, ints.fnGetAt(i));
        EXPECT_STREQ("x", strs.fnGetAt(i));
      }
      if (nStr == nStart) {
        EXPECT_STREQ("a rather longer element text", strs.fnGetAt(nStart));
      }
      if (!bFired) {
        EXPECT_EQ(nStart, nInt);
        EXPECT_EQ(nStart, nStr);
      }
    });
  }
}

TEST(UndefItemTest, EntriesComeFromThePlatformAllocator) {
  long nBefore = zoAllocCount();
  CUndefItem* pItem = new CUndefIntItem("", 1);  // the empty name allocates nothing
  EXPECT_GT(zoAllocCount(), nBefore);
  delete pItem;

  zoFailAllocAfter(1);
  bool bThrown = false;
  try {
    CUndefItem* p = new CUndefStringItem("n", "v");
    delete p;
  } catch (CException* e) {
    e->Delete();
    bThrown = true;
  }
  zoFailAllocAfter(0);
  EXPECT_TRUE(bThrown);
}

}  // namespace
