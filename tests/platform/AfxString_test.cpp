// tests/platform/AfxString_test.cpp — CString: values, substrings, the
// multibyte-aware search and replace, Format, buffers, allocation failure.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "AfxColl.h"
#include "AfxString.h"
#include "Mbcs.h"
#include "PlatformFaults.h"

namespace {

std::string Bytes(const CString& str) { return std::string(static_cast<LPCTSTR>(str), str.GetLength()); }

class CStringTest : public ::testing::Test {
 protected:
  void TearDown() override {
    _setmbcp(65001);
    zoFailAllocAfter(0);
  }
};

TEST_F(CStringTest, EmptyStringAllocatesNothing) {
  long nBefore = zoAllocCount();
  CString s1;
  CString s2("");
  CString s3(s1);
  CString s4(nullptr);
  CString s5("abc", 0);
  s1 = "";
  s2 += "";
  s3 = s4;
  s4.Empty();
  EXPECT_EQ(nBefore, zoAllocCount());
  EXPECT_TRUE(s1.IsEmpty());
  EXPECT_STREQ("", s2);
  EXPECT_EQ(0, s5.GetLength());
}

TEST_F(CStringTest, HoldsEveryByteIncludingNul) {
  CString str("a\0b", 3);
  EXPECT_EQ(3, str.GetLength());
  EXPECT_EQ(std::string("a\0b", 3), Bytes(str));
  str += CString("\0", 1);
  EXPECT_EQ(4, str.GetLength());
  CString strCopy(str);
  EXPECT_EQ(Bytes(str), Bytes(strCopy));
  EXPECT_EQ(std::string("xxx"), Bytes(CString('x', 3)));
  EXPECT_TRUE(CString('x', 0).IsEmpty());
}

TEST_F(CStringTest, AssignAndAppendIncludingSelf) {
  CString str("abc");
  str += str;
  EXPECT_STREQ("abcabc", str);
  str = static_cast<LPCTSTR>(str) + 2;  // from its own buffer
  EXPECT_STREQ("cabc", str);
  const CString& strSelf = str;  // through a reference, as self-assignment happens in practice
  str = strSelf;
  EXPECT_STREQ("cabc", str);
  str += 'd';
  str = 'z';
  EXPECT_STREQ("z", str);
  CString strLong;
  for (int i = 0; i < 1000; i++) strLong += 'q';
  EXPECT_EQ(1000, strLong.GetLength());
  EXPECT_EQ(std::string(1000, 'q'), Bytes(strLong));
  EXPECT_STREQ("ab12", CString("ab") + "1" + CString("2"));
  EXPECT_STREQ("xab", "x" + CString("ab"));
  EXPECT_STREQ("ab!", CString("ab") + '!');
}

TEST_F(CStringTest, CompareAndOperators) {
  CString str("abc");
  EXPECT_EQ(0, str.Compare("abc"));
  EXPECT_LT(str.Compare("abd"), 0);
  EXPECT_GT(str.Compare("ab"), 0);
  EXPECT_GT(CString("\xE9").Compare("z"), 0);  // unsigned byte order
  EXPECT_TRUE(str == "abc");
  EXPECT_TRUE("abc" == str);
  EXPECT_TRUE(str != CString("ABC"));
  EXPECT_TRUE(CString("a") < CString("b"));
  EXPECT_TRUE(CString("b") >= CString("b"));
}

TEST_F(CStringTest, SubstringsAreClamped) {
  struct Case {
    int nFirst, nCount;
    const char* pszMid;
  };
  const Case cases[] = {{0, 3, "abc"},   {1, 1, "b"}, {-5, 2, "ab"}, {1, -1, ""},
                        {2, 99, "cdef"}, {6, 1, ""},  {99, 1, ""},   {0, 0x7FFFFFFF, "abcdef"}};
  CString str("abcdef");
  for (const Case& c : cases) EXPECT_STREQ(c.pszMid, str.Mid(c.nFirst, c.nCount)) << c.nFirst << "," << c.nCount;
  EXPECT_STREQ("def", str.Mid(3));
  EXPECT_STREQ("", str.Mid(-1, 0));
  EXPECT_STREQ("ab", str.Left(2));
  EXPECT_STREQ("", str.Left(-1));
  EXPECT_STREQ("abcdef", str.Left(10));
  EXPECT_STREQ("ef", str.Right(2));
  EXPECT_STREQ("abcdef", str.Right(10));
  EXPECT_STREQ("", str.Right(-3));
}

TEST_F(CStringTest, FindAndReverseFindSingleByte) {
  CString str("a\\b\\c");
  EXPECT_EQ(1, str.Find('\\'));
  EXPECT_EQ(3, str.Find('\\', 2));
  EXPECT_EQ(-1, str.Find('\\', 4));
  EXPECT_EQ(1, str.Find('\\', -7));
  EXPECT_EQ(-1, str.Find('\\', 100));
  EXPECT_EQ(3, str.ReverseFind('\\'));
  EXPECT_EQ(-1, str.ReverseFind('z'));
  EXPECT_EQ(2, str.Find("b\\"));
  EXPECT_EQ(-1, str.Find("b\\", 3));
  EXPECT_EQ(0, str.Find(""));
  EXPECT_EQ(-1, str.Find(static_cast<LPCTSTR>(nullptr)));
  EXPECT_EQ(-1, CString().Find('a'));
  EXPECT_EQ(-1, CString().ReverseFind('a'));
}

// Under 932, 0x83 0x5C is one character (a katakana) whose trail byte is
// the backslash's value; it must never be found or replaced as one.
struct MbcsCase {
  const char* pszValue;
  int nFind;                // Find('\\')
  int nReverseFind;         // ReverseFind('\\')
  int nFindSub;             // Find("\\x")
  const char* pszReplaced;  // Replace('\\', '/')
  int nReplaced;
};

const MbcsCase kMbcsCases[] = {
    {"\x83\\", -1, -1, -1, "\x83\\", 0},
    {"\x83\\x", -1, -1, -1, "\x83\\x", 0},
    {"a\\\x83\\x", 1, 1, -1, "a/\x83\\x", 1},
    {"\x83\\\\x", 2, 2, 2, "\x83\\/x", 1},
    {"\x83\\\x83\\\\", 4, 4, -1, "\x83\\\x83\\/", 1},
    {"\\\x83", 0, 0, -1, "/\x83", 1},   // a lead byte at the end stands alone
    {"\xB1\\x", 1, 1, 1, "\xB1/x", 1},  // half-width katakana is single-byte
};

TEST_F(CStringTest, SearchAndReplaceMatchOnlyAtCharacterStartsUnder932) {
  ASSERT_EQ(0, _setmbcp(932));
  for (const MbcsCase& c : kMbcsCases) {
    CString str(c.pszValue);
    EXPECT_EQ(c.nFind, str.Find('\\')) << c.pszValue;
    EXPECT_EQ(c.nReverseFind, str.ReverseFind('\\')) << c.pszValue;
    EXPECT_EQ(c.nFindSub, str.Find("\\x")) << c.pszValue;
    CString strChar(str);
    EXPECT_EQ(c.nReplaced, strChar.Replace('\\', '/')) << c.pszValue;
    EXPECT_EQ(std::string(c.pszReplaced), Bytes(strChar)) << c.pszValue;
    CString strSub(str);
    EXPECT_EQ(c.nReplaced, strSub.Replace("\\", "/")) << c.pszValue;
    EXPECT_EQ(std::string(c.pszReplaced), Bytes(strSub)) << c.pszValue;
  }
  // A start inside a double-byte character moves on to the next character.
  CString str("\x83\\\\");
  EXPECT_EQ(2, str.Find('\\', 1));
  EXPECT_EQ(2, str.Find("\\", 1));
  // Without lead bytes the same bytes are plain backslashes.
  ASSERT_EQ(0, _setmbcp(1252));
  CString strPlain("\x83\\x");
  EXPECT_EQ(1, strPlain.Find('\\'));
  EXPECT_EQ(1, strPlain.Replace('\\', '/'));
}

TEST_F(CStringTest, ReplaceSubstrings) {
  struct Case {
    const char* pszValue;
    const char* pszOld;
    const char* pszNew;
    int nCount;
    const char* pszResult;
  };
  const Case cases[] = {
      {"a*b*c", "*", "_", 2, "a_b_c"}, {"aaaa", "aa", "b", 2, "bb"}, {"aaa", "aa", "xyz", 1, "xyza"},
      {"abc", "abc", "", 1, ""},       {"abc", "", "x", 0, "abc"},   {"abc", "d", "x", 0, "abc"},
      {"abab", "b", nullptr, 2, "aa"}, {"", "a", "b", 0, ""},        {"x/y/z", "/", "\\\\", 2, "x\\\\y\\\\z"},
  };
  for (const Case& c : cases) {
    CString str(c.pszValue);
    EXPECT_EQ(c.nCount, str.Replace(c.pszOld, c.pszNew)) << c.pszValue << " " << c.pszOld;
    EXPECT_STREQ(c.pszResult, str) << c.pszValue << " " << c.pszOld;
  }
  CString str("a*a");
  EXPECT_EQ(2, str.Replace('a', 'b'));
  EXPECT_STREQ("b*b", str);
  EXPECT_EQ(0, str.Replace('b', 'b'));
}

TEST_F(CStringTest, FormatMeasuresThenWrites) {
  CString str("old");
  str.Format("%02d%02d%02d", 7, 5, 9);
  EXPECT_STREQ("070509", str);
  str.Format("%04d", 12);
  EXPECT_STREQ("0012", str);
  std::string strBig(5000, 'x');
  str.Format("<%s>%d", strBig.c_str(), -1);
  EXPECT_EQ("<" + strBig + ">-1", Bytes(str));
  str.Format("%s", "");
  EXPECT_TRUE(str.IsEmpty());
}

// The direct path for the library's conversions must give printf's text
// exactly; every other format goes to the C library.
TEST_F(CStringTest, FormatMatchesPrintf) {
  const int arrInts[] = {0, 1, -1, 7, 9, 10, -10, 99, 100, 1234, -1234, 99999, 123456789, INT_MAX, INT_MIN};
  const char* const arrIntFormats[] = {"%d",  "n%d", "v%d", "c%d", "%02d",    "%04d",   "%5d",  "%-3d",
                                       "%+d", "% d", "%x",  "%u",  "[%010d]", "%%%d%%", "%d%%d"};
  char szExpected[512];
  for (const char* pszFormat : arrIntFormats) {
    for (int n : arrInts) {
      CString str("previous text");
      str.Format(pszFormat, n);
      snprintf(szExpected, sizeof szExpected, pszFormat, n);
      EXPECT_STREQ(szExpected, str) << pszFormat << " " << n;
      EXPECT_EQ(static_cast<int>(strlen(szExpected)), str.GetLength()) << pszFormat << " " << n;
    }
  }
  const long long arrLongs[] = {0, -1, 4294967296LL, LLONG_MAX, LLONG_MIN};
  for (long long n : arrLongs) {
    CString str;
    str.Format("n%lld", n);
    snprintf(szExpected, sizeof szExpected, "n%lld", n);
    EXPECT_STREQ(szExpected, str) << n;
  }
  std::string strLong(250, 's');
  const char* const arrTexts[] = {"", "a", "list name", strLong.c_str()};
  for (const char* psz : arrTexts) {
    for (int n : arrInts) {
      CString str;
      str.Format("iv_%s_%d", psz, n);
      snprintf(szExpected, sizeof szExpected, "iv_%s_%d", psz, n);
      EXPECT_EQ(std::string(szExpected), Bytes(str)) << psz << " " << n;
      str.Format("%5s|%-4s|%.2s", psz, psz, psz);
      snprintf(szExpected, sizeof szExpected, "%5s|%-4s|%.2s", psz, psz, psz);
      EXPECT_EQ(std::string(szExpected), Bytes(str)) << psz;
    }
  }
  CString str;
  str.Format("%02d%02d%02d", 23, 59, 5);
  EXPECT_STREQ("235905", str);
  const char* volatile pszNull = NULL;  // hidden from the compiler's format checks
  str.Format("%s", pszNull);
  snprintf(szExpected, sizeof szExpected, "%s", pszNull);
  EXPECT_STREQ(szExpected, str);
  // A text that names the string itself is made before the string changes.
  str = "self";
  str.Format("%s-%s", static_cast<LPCTSTR>(str), static_cast<LPCTSTR>(str));
  EXPECT_STREQ("self-self", str);
}

TEST_F(CStringTest, BufferAccess) {
  CString str;
  LPTSTR p = str.GetBuffer(10);
  strcpy(p, "hello");
  str.ReleaseBuffer();
  EXPECT_STREQ("hello", str);
  EXPECT_EQ(5, str.GetLength());
  p = str.GetBuffer(3);  // room already there: contents kept
  EXPECT_STREQ("hello", p);
  str.ReleaseBuffer(2);
  EXPECT_STREQ("he", str);
  p = str.GetBufferSetLength(4);
  p[2] = 'y';
  p[3] = 'z';
  EXPECT_EQ(4, str.GetLength());
  EXPECT_STREQ("heyz", str);
  str.GetBuffer(0);
  str.ReleaseBuffer();
  EXPECT_STREQ("heyz", str);
  CString strEmpty;
  strEmpty.GetBuffer(0);
  strEmpty.ReleaseBuffer();
  EXPECT_TRUE(strEmpty.IsEmpty());
}

// Fails the k-th allocation of fnOp for k = 1, 2, ... until a run reaches
// no fault. Each failing run must throw a CMemoryException* and leave the
// string exactly as it was (same bytes, same buffer); the last run must
// give strExpected. fnSetup builds the string before each run.
void WalkAllocFaults(const char* pszWhat, const std::function<void(CString&)>& fnSetup,
                     const std::function<void(CString&)>& fnOp, const std::string& strExpected) {
  SCOPED_TRACE(pszWhat);
  zotest::WalkAllocThrows<CString>(
      fnSetup, fnOp,
      [](const CString& str) {
        return std::make_pair(Bytes(str), static_cast<const void*>(static_cast<LPCTSTR>(str)));  // bytes and buffer
      },
      [&](const CString& str) { EXPECT_EQ(strExpected, Bytes(str)); });
}

// Texts past the inner room of 15 bytes, which allocate.
const std::string kHeapText = "abc, then more than fifteen";
const std::string kHeapText2 = "xyz, also past the inner room";

TEST_F(CStringTest, FailedAllocationLeavesStringAsItWas) {
  auto fnEmpty = [](CString&) {};
  auto fnHeap = [](CString& s) { s = kHeapText.c_str(); };
  auto fnShort = [](CString& s) { s = "abc"; };
  std::string strLong(300, 'L');
  WalkAllocFaults(
      "append to empty", fnEmpty, [](CString& s) { s += kHeapText2.c_str(); }, kHeapText2);
  WalkAllocFaults(
      "append", fnHeap, [&](CString& s) { s += strLong.c_str(); }, kHeapText + strLong);
  WalkAllocFaults(
      "append to a short text", fnShort, [&](CString& s) { s += strLong.c_str(); }, "abc" + strLong);
  WalkAllocFaults(
      "append char", fnHeap, [](CString& s) { s += 'd'; }, kHeapText + "d");
  WalkAllocFaults(
      "append CString", fnHeap, [](CString& s) { s += CString("12345"); }, kHeapText + "12345");
  WalkAllocFaults(
      "assign", fnShort, [&](CString& s) { s = strLong.c_str(); }, strLong);
  WalkAllocFaults(
      "assign CString", fnShort, [&](CString& s) { s = CString(strLong.c_str()); }, strLong);
  WalkAllocFaults(
      "format", fnShort, [](CString& s) { s.Format("%s-%04d", "a longer key", 42); }, "a longer key-0042");
  WalkAllocFaults(
      "replace", fnHeap, [](CString& s) { s.Replace("b", "BBB"); }, "aBBBc, then more than fifteen");
  WalkAllocFaults(
      "concatenate", fnShort, [](CString& s) { s = s + "!" + kHeapText.c_str() + s; }, "abc!" + kHeapText + "abc");
  WalkAllocFaults(
      "buffer", fnShort, [](CString& s) { s.GetBuffer(100); }, "abc");
}

// Texts of up to 15 bytes live inside the object: making, copying, growing
// and shrinking them allocates nothing, and they move with their object.
TEST_F(CStringTest, ShortTextsAllocateNothing) {
  zoFailAllocAfter(1);
  {
    CString str("fifteen bytes!!");
    CString strCopy(str);
    strCopy += "";
    CString strOther;
    strOther = strCopy;
    strOther.Replace("!!", "?");
    strOther.Format("%s%d", "n", 12);
    LPTSTR p = strOther.GetBuffer(15);
    p[0] = 'N';
    strOther.ReleaseBuffer();
    EXPECT_STREQ("fifteen bytes!!", strCopy);
    EXPECT_STREQ("N12", strOther);
    EXPECT_EQ(15, str.GetLength());
  }
  EXPECT_TRUE(zoAllocFaultPending());
  zoFailAllocAfter(0);
  // A short text grown past the room moves to the heap, and back when
  // assigned a short one again; every byte, NULs included, comes along.
  CString str("ab\0cd", 5);
  str += "-and now past the inner room";
  EXPECT_EQ(std::string("ab\0cd-and now past the inner room", 33), Bytes(str));
  str = CString("x\0y", 3);
  EXPECT_EQ(std::string("x\0y", 3), Bytes(str));
  CStringArray arr;
  for (int i = 0; i < 40; i++) arr.Add(CString(static_cast<TCHAR>('a' + i % 26), 1 + i % 20));
  arr.RemoveAt(3, 5);
  arr.SetAtGrow(50, "tail");
  for (int i = 0; i < 35; i++) {
    int nFrom = i < 3 ? i : i + 5;
    EXPECT_EQ(std::string(1 + nFrom % 20, static_cast<char>('a' + nFrom % 26)), Bytes(arr[i])) << i;
  }
  EXPECT_STREQ("tail", arr[50]);
}

// A lent buffer (GetBufferAt) is written in place and never freed: the
// room here is on the stack, so a free of it, or a write outside it, would
// be caught. Every change that needs more room takes a heap buffer of the
// string's own; one that fits stays in the lent room; a short result goes
// inside the object. The inner byte that marks a lent buffer is also the
// first byte of a short text, so texts starting with that byte are tried.
TEST_F(CStringTest, LentBufferIsUsedInPlaceAndNeverFreed) {
  struct CCase {
    const char* pszWhat;
    std::function<void(CString&)> fnOp;
    std::string strExpected;
    bool bInLentRoom;  // the text is still in the lent room afterwards
  };
  const std::string strLent = "twenty-four bytes of it!";
  const std::string strMarked = std::string("\x01") + "marked, and past the room";
  const CCase arrCases[] = {
      {"nothing more", [](CString&) {}, strLent, true},
      {"assign what fits", [](CString& s) { s = "a shorter text, lent"; }, "a shorter text, lent", true},
      {"assign a short text", [](CString& s) { s = "\x01short"; }, "\x01short", true},
      {"assign more than fits", [](CString& s) { s = "more than the twenty-four bytes lent"; },
       "more than the twenty-four bytes lent", false},
      {"append past the room", [](CString& s) { s += " and then some"; }, strLent + " and then some", false},
      {"replace, shorter", [](CString& s) { s.Replace("twenty-four bytes of it!", "\x01x"); }, "\x01x", false},
      {"replace, longer", [](CString& s) { s.Replace("-", " minus "); }, "twenty minus four bytes of it!", false},
      {"format", [](CString& s) { s.Format("%s %d", "formatted in place", 7); }, "formatted in place 7", true},
      {"more buffer", [](CString& s) { s.GetBuffer(40); }, strLent, false},
      {"empty", [](CString& s) { s.Empty(); }, "", false},
  };
  for (const CCase& c : arrCases) {
    SCOPED_TRACE(c.pszWhat);
    char achRoom[40];
    memset(achRoom, '#', sizeof achRoom);
    {
      CString str("an owned text before, past the room");
      LPTSTR p = str.GetBufferAt(achRoom, static_cast<int>(strLent.size()));
      ASSERT_EQ(achRoom, p);
      EXPECT_TRUE(str.IsEmpty());
      memcpy(p, strLent.data(), strLent.size());
      str.ReleaseBuffer(static_cast<int>(strLent.size()));
      c.fnOp(str);
      EXPECT_EQ(c.strExpected, Bytes(str));
      EXPECT_EQ(c.bInLentRoom, static_cast<LPCTSTR>(str) == achRoom);
      CString strCopy(str);  // a copy has a buffer of its own
      EXPECT_NE(static_cast<LPCTSTR>(strCopy), achRoom);
    }
    EXPECT_EQ('#', achRoom[strLent.size() + 1]);  // nothing written past the room
  }
  // A room a string keeps inside itself is not lent at all.
  char achShort[8] = "unused";
  CString str;
  EXPECT_NE(achShort, str.GetBufferAt(achShort, 5));
  EXPECT_TRUE(CString::IsShort(15));
  EXPECT_FALSE(CString::IsShort(16));
  // A text of its own, short or long, whose first byte is the lent mark,
  // is freed as before (the leak checker would see it otherwise).
  CString strOwn(strMarked.c_str());
  strOwn.Replace("marked, and past the room", "m");
  EXPECT_EQ("\x01m", Bytes(strOwn));
  strOwn = strMarked.c_str();
  strOwn += strMarked.c_str();
  EXPECT_EQ(strMarked + strMarked, Bytes(strOwn));
}

// The kinds of buffer a string may hold, to move from and into.
enum BufferKind { kEmpty, kShort, kShortWithNul, kHeap, kLent };
const char* const kBufferKindNames[] = {"empty", "short", "short with a NUL", "heap", "lent"};

// The text a string of each kind is given.
std::string KindText(BufferKind nKind) {
  switch (nKind) {
    case kEmpty:
      return "";
    case kShort:
      return "fifteen bytes!!";
    case kShortWithNul:
      return std::string("ab\0cd", 5);
    case kHeap:
      return "a text past the room inside the object";
    case kLent:
      return "twenty-four bytes lent!!";
  }
  return "";
}

// Makes str a string of that kind; a lent one's room is pRoom (40 bytes).
void MakeKind(CString& str, BufferKind nKind, char* pRoom) {
  const std::string strText = KindText(nKind);
  if (nKind == kLent) {
    LPTSTR p = str.GetBufferAt(pRoom, static_cast<int>(strText.size()));
    memcpy(p, strText.data(), strText.size());
    str.ReleaseBuffer(static_cast<int>(strText.size()));
    return;
  }
  str = CString(strText.data(), static_cast<int>(strText.size()));
}

static_assert(std::is_nothrow_move_constructible<CString>::value, "a CString moves without allocating");
static_assert(std::is_nothrow_move_assignable<CString>::value, "a CString moves without allocating");

// A string moves as C++ moves objects: every kind of buffer, moved by
// construction and by assignment into a string of every kind, arrives with
// all its bytes and allocates nothing; a heap buffer and lent room change
// hands (the same memory), a short text is copied into its new object; the
// source is left empty and works on. Lent room lies on the stack here, so a
// free of it would be caught; a heap buffer freed twice or never, too.
TEST_F(CStringTest, MoveTakesTheBufferAlong) {
  const BufferKind arrKinds[] = {kEmpty, kShort, kShortWithNul, kHeap, kLent};
  for (BufferKind nFrom : arrKinds) {
    for (int nInto = -1; nInto < 5; nInto++) {  // -1: a new string, by the move constructor
      SCOPED_TRACE(std::string(kBufferKindNames[nFrom]) + " into " +
                   (nInto < 0 ? std::string("a new string") : kBufferKindNames[nInto]));
      char achFromRoom[40];
      char achIntoRoom[40];
      CString strFrom;
      MakeKind(strFrom, nFrom, achFromRoom);
      const LPCTSTR pOld = strFrom;
      auto fnCheck = [&](const CString& strTo, long nAllocs) {
        EXPECT_EQ(nAllocs, zoAllocCount());
        EXPECT_EQ(KindText(nFrom), Bytes(strTo));
        const LPCTSTR pNow = strTo;
        if (nFrom == kHeap || nFrom == kLent) {
          EXPECT_EQ(pOld, pNow);
        }
        if (nFrom == kShort || nFrom == kShortWithNul) {
          const char* pObject = reinterpret_cast<const char*>(&strTo);
          EXPECT_TRUE(pNow >= pObject && pNow < pObject + sizeof(CString)) << "a short text lives in its object";
        }
        EXPECT_TRUE(strFrom.IsEmpty());
        EXPECT_STREQ("", strFrom);
      };
      if (nInto < 0) {
        const long nAllocs = zoAllocCount();
        CString strTo(std::move(strFrom));
        fnCheck(strTo, nAllocs);
      } else {
        CString strTo;
        MakeKind(strTo, static_cast<BufferKind>(nInto), achIntoRoom);
        const long nAllocs = zoAllocCount();
        strTo = std::move(strFrom);
        fnCheck(strTo, nAllocs);
        strTo += "!";  // works on: a lent room that is full moves to the heap
        EXPECT_EQ(KindText(nFrom) + "!", Bytes(strTo));
      }
      strFrom = "works again, past the inner room";
      EXPECT_STREQ("works again, past the inner room", strFrom);
    }
  }
  // Moved onto itself, a string stays as it was.
  CString str(kHeapText.c_str());
  CString& strSame = str;
  str = std::move(strSame);
  EXPECT_EQ(kHeapText, Bytes(str));
}

TEST_F(CStringTest, WhatIsThrownIsThePreallocatedMemoryException) {
  zoFailAllocAfter(1);
  try {
    CString str("a text past the inner room");
    FAIL() << "no exception";
  } catch (CException* e) {
    EXPECT_NE(nullptr, dynamic_cast<CMemoryException*>(e));
    e->Delete();
    e->Delete();  // a preallocated object: Delete never frees it
  }
  EXPECT_FALSE(zoAllocFaultPending());
  CString str("works again");
  EXPECT_STREQ("works again", str);
}

}  // namespace
