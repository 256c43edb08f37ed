// tests/store/UndefLayout_test.cpp — the keys of the store's layout, as the
// store, the tool and the benchmarks make them (every byte written: the
// std::string form fills its room with '?' first).
#include <limits.h>

#include <gtest/gtest.h>

#include <string>

#include "UndefLayout.h"

namespace {

TEST(UndefLayoutTest, KeysSpellPrefixNameAndIndex) {
  struct SCase {
    const char* pszWhat;
    const char* pszPrefix;
    const char* pchName;  // NULL: a key by position
    size_t nName;
    int nIndex;
    std::string strKey;
  };
  static const char achNul[] = {'a', '\0', 'b'};
  const SCase cases[] = {
      {"position 0", UNDEF_NAME_KEY, NULL, 0, 0, "n0"},
      {"position with several digits", UNDEF_VALUE_KEY, NULL, 0, 1234567, "v1234567"},
      {"largest index", UNDEF_SIZE_KEY, NULL, 0, INT_MAX, "c2147483647"},
      {"negative index", UNDEF_NAME_KEY, NULL, 0, -42, "n-42"},
      {"smallest index", UNDEF_NAME_KEY, NULL, 0, INT_MIN, "n-2147483648"},
      {"int list element", UNDEF_ELEMENT_KEYS[KIND_INTARRAY], "ids", 3, 7, "iv_ids_7"},
      {"string list element", UNDEF_ELEMENT_KEYS[KIND_STRINGARRAY], "a b=c", 5, 10, "sv_a b=c_10"},
      {"empty list name", UNDEF_ELEMENT_KEYS[KIND_STRINGARRAY], "", 0, 0, "sv__0"},
      {"name bytes taken as given", UNDEF_ELEMENT_KEYS[KIND_INTARRAY], achNul, 3, 1, std::string("iv_a\0b_1", 8)},
  };
  for (const SCase& c : cases) {
    EXPECT_EQ(c.strKey, gfnUndefKeyText(c.pszPrefix, c.pchName, c.nName, c.nIndex)) << c.pszWhat;
  }
}

}  // namespace
