// tests/util/DataPath_test.cpp — the data-file path rule: first text, "N",
// second text; '*' to '_', then '/' to one backslash, character-wise.
#include <string>

#include <gtest/gtest.h>

#include "DataPath.h"

namespace {

struct PathCase {
  const char* pszFirst;
  const char* pszSecond;
  const char* pszExpected;
};

const PathCase kCases[] = {
    {"C:\\data\\", "store.dat", "C:\\data\\Nstore.dat"},
    {"", "", "N"},
    {"", "x", "Nx"},
    {"dir", "", "dirN"},
    {"a*b", "c*d", "a_bNc_d"},
    {"C:/data/", "sub/file", "C:\\data\\Nsub\\file"},
    {"//", "/", "\\\\N\\"},
    {"**", "*/", "__N_\\"},
    // An 'N' already in either text is kept; only one is put between them.
    {"N", "N", "NNN"},
    // Backslashes and other bytes pass unchanged.
    {"a\\b", "c?d:e", "a\\bNc?d:e"},
};

TEST(DataPathTest, FollowsTheRule) {
  for (const PathCase& c : kCases) {
    CString strPath = gfnMakeDataPath(c.pszFirst, c.pszSecond);
    EXPECT_STREQ(c.pszExpected, strPath) << "first \"" << c.pszFirst << "\", second \"" << c.pszSecond << "\"";
  }
}

TEST(DataPathTest, LeavesItsArgumentsUnchanged) {
  CString strFirst("a/b*"), strSecond("*c/");
  gfnMakeDataPath(strFirst, strSecond);
  EXPECT_STREQ("a/b*", strFirst);
  EXPECT_STREQ("*c/", strSecond);
}

// Under code page 932 a lead byte and the byte after it are one character.
class DataPathMbcsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, _setmbcp(932)); }
  void TearDown() override { _setmbcp(65001); }
};

TEST_F(DataPathMbcsTest, ReplacesOnlyWholeCharacters) {
  // 0x95 0x5C is one character whose trail byte is a backslash: it is kept
  // as it is, and the '/' and '*' around it are replaced.
  CString strPath = gfnMakeDataPath("C:/\x95\x5C/", "*\x95\x5C*");
  EXPECT_EQ(std::string("C:\\\x95\x5C\\N_\x95\x5C_"), std::string(strPath, strPath.GetLength()));
  // A byte right behind a lead byte is that character's second byte, never
  // a '/' or '*' of its own; under 65001 the same bytes are replaced.
  strPath = gfnMakeDataPath("\x95/", "\x95*");
  EXPECT_EQ(std::string("\x95/N\x95*"), std::string(strPath, strPath.GetLength()));
  _setmbcp(65001);
  strPath = gfnMakeDataPath("\x95/", "\x95*");
  EXPECT_EQ(std::string("\x95\\N\x95_"), std::string(strPath, strPath.GetLength()));
}

TEST_F(DataPathMbcsTest, LeadByteEndingTheFirstTextPairsWithTheN) {
  // The "N" (0x4E) becomes the trail byte of a lead byte that ends the first
  // text; the characters after it are found as usual.
  CString strPath = gfnMakeDataPath("a\x95", "*/");
  EXPECT_EQ(std::string("a\x95N_\\"), std::string(strPath, strPath.GetLength()));
}

}  // namespace
