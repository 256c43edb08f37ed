// tests/persist/IniCarry_test.cpp — what an INI file carries: the rule a
// text breaks first, and whether a read would alter it.
#include <gtest/gtest.h>

#include <string>

#include "IniCarry.h"

namespace {

TEST(IniCarryTest, EachTextGetsTheFirstRuleItBreaks) {
  struct SCase {
    const char* pszWhat;
    std::string strText;
    int nFault;        // gfnIniCarryFault
    bool bReadAlters;  // gfnIniReadAlters
  };
  const SCase cases[] = {
      {"empty", "", INI_CARRIED, false},
      {"plain", "a b", INI_CARRIED, false},
      {"quote at one end only", "\"abc", INI_CARRIED, false},
      {"mismatched quotes", "\"abc'", INI_CARRIED, false},
      {"one quote alone", "\"", INI_CARRIED, false},
      {"inner blanks and quotes", "a \"b\" c", INI_CARRIED, false},
      {"value filling the first read buffer", std::string(INI_READ_BUFFER - 1, 'x'), INI_CARRIED, false},
      {"value beyond it", std::string(INI_READ_BUFFER, 'x'), INI_CARRIED, false},
      {"long value", std::string(100000, 'x'), INI_CARRIED, false},
      {"LF", "a\nb", INI_LINE_BREAK, false},
      {"CR at the end", "ab\r", INI_LINE_BREAK, true},
      {"NUL", std::string("a\0b", 3), INI_NUL, false},
      {"NUL before a line break", std::string("\0a\n", 3), INI_LINE_BREAK, true},
      {"leading space", " a", INI_BLANK_END, true},
      {"trailing tab", "a\t", INI_BLANK_END, true},
      {"vertical tab",
       "\x0B"
       "a",
       INI_BLANK_END, true},
      {"form feed", "a\x0C", INI_BLANK_END, true},
      {"end-of-file mark",
       "\x1A"
       "a",
       INI_BLANK_END, true},
      {"double quotes", "\"a\"", INI_QUOTED, true},
      {"single quotes", "'a'", INI_QUOTED, true},
      {"empty quotes", "''", INI_QUOTED, true},
      {"long and quoted", "'" + std::string(INI_READ_BUFFER, 'x') + "'", INI_QUOTED, true},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(c.nFault, gfnIniCarryFault(c.strText.data(), c.strText.size())) << c.pszWhat;
    EXPECT_EQ(c.bReadAlters, gfnIniReadAlters(c.strText.data(), c.strText.size())) << c.pszWhat;
  }
}

// The bytes are checked a word at a time: a line break or a NUL is found at
// every place of texts long and short, a line break wins over a NUL in
// another word, and bytes next to them pass.
TEST(IniCarryTest, EveryPlaceIsChecked) {
  for (size_t n = 1; n <= 40; n++) {
    for (size_t i = 0; i < n; i++) {
      std::string str(n, 'a');
      for (char ch : {'\r', '\n'}) {
        str[i] = ch;
        EXPECT_EQ(INI_LINE_BREAK, gfnIniCarryFault(str.data(), n)) << n << " " << i;
      }
      str[i] = '\0';
      EXPECT_EQ(INI_NUL, gfnIniCarryFault(str.data(), n)) << n << " " << i;
      str[(i + 9) % n] = '\n';
      EXPECT_EQ(INI_LINE_BREAK, gfnIniCarryFault(str.data(), n)) << n << " " << i;
      if (i == 0 || i == n - 1) continue;  // blanks at the ends are another rule
      for (char ch : {'\x0E', '\x8A', '\x8D', '\x80', '\xFF', '\x0B'}) {
        std::string strNear(n, 'a');
        strNear[i] = ch;
        EXPECT_EQ(INI_CARRIED, gfnIniCarryFault(strNear.data(), n)) << n << " " << i << " " << int(ch);
      }
    }
  }
}

}  // namespace
