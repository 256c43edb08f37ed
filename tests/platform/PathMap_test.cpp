// tests/platform/PathMap_test.cpp — the Windows-form path's POSIX form.
#include <gtest/gtest.h>

#include <string.h>

#include "Portable.h"
#include "Mbcs.h"
#include "PathMap.h"

namespace {

struct PathCase {
  int nCodePage;
  const char* pszIn;
  const char* pszOut;
};

const PathCase kCases[] = {
    {65001, "", ""},
    {65001, "abc", "abc"},
    {65001, "\\", "/"},
    {65001, "D:\\data\\file.ini", "D:/data/file.ini"},
    {65001, "\\\\server\\share", "//server/share"},
    {65001, "a/b\\c", "a/b/c"},
    {65001, "dir\\", "dir/"},
    {65001, "caf\xC3\xA9\\x", "caf\xC3\xA9/x"},
    {1252, "\x83\\x", "\x83/x"},
    // Under 932, 0x83 0x5C is one character: its trail byte is no backslash.
    {932, "\x83\\x", "\x83\\x"},
    {932, "a\\\x83\\\\b", "a/\x83\\/b"},
    {932, "\x83\\\x83\\", "\x83\\\x83\\"},
    // A lead byte at the very end stands alone; the byte before it counts.
    {932, "a\\\x83", "a/\x83"},
    // Half-width katakana (0xA1-0xDF) are single bytes in 932.
    {932, "\xB1\\x", "\xB1/x"},
    {936, "\x81\\\\", "\x81\\/"},
    {949, "\xFE\\", "\xFE\\"},
    {950, "\x7F\\", "\x7F/"},
};

class PathMapTest : public ::testing::TestWithParam<PathCase> {
 protected:
  void TearDown() override { _setmbcp(65001); }
};

TEST_P(PathMapTest, TranslatesBackslashesAtCharacterStarts) {
  ZO_POSIX_ONLY("path translation (Windows takes both separators as they are)");
#ifndef _WIN32
  const PathCase& c = GetParam();
  ASSERT_EQ(0, _setmbcp(c.nCodePage));
  CString str = zoTranslatePath(c.pszIn);
  EXPECT_STREQ(c.pszOut, str) << c.nCodePage << " '" << c.pszIn << "'";
  EXPECT_EQ(static_cast<int>(strlen(c.pszOut)), str.GetLength());
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, PathMapTest, ::testing::ValuesIn(kCases));

TEST(PathMapNullTest, NullIsEmpty) { EXPECT_TRUE(zoTranslatePath(nullptr).IsEmpty()); }

}  // namespace
