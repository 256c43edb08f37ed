// tests/platform/Mbcs_test.cpp — the active code page, lead bytes, _mbscmp.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "ChildProcess.h"
#include "Mbcs.h"
#include "Portable.h"

namespace {

class MbcsTest : public ::testing::Test {
 protected:
  void TearDown() override { _setmbcp(65001); }
  static int Cmp(const char* s1, const char* s2) {
    int n = _mbscmp(reinterpret_cast<const unsigned char*>(s1), reinterpret_cast<const unsigned char*>(s2));
    // Only the sign is compared, so any positive result becomes 1 - 0 = 1 and any negative one 0 -
    // 1 = -1.
    return (n > 0) - (n < 0);
  }
};

#ifndef _WIN32
// A fresh program's code page before any _setmbcp: 0 when it is args[0].
ZO_CHILD_ROLE(DefaultCodePage) { return _getmbcp() == std::stoi(args[0]) ? 0 : 1; }
#endif

// The default code page is the ANSI code page Windows gives the locale
// (1252 for a Western one), taken from LC_ALL, else LC_CTYPE, else LANG, as
// the C library takes them, in each fresh program; unknown pages are
// refused, the known ones set.
TEST_F(MbcsTest, DefaultFollowsTheLocaleAndUnknownPagesAreRefused) {
  ZO_POSIX_ONLY("our stand-in's code pages (Windows has the run-time's own)");
#ifndef _WIN32
  struct CLocaleCase {
    const char* pszLocale;
    int nCodePage;
  };
  const CLocaleCase arrLocales[] = {
      {"C", 1252},
      {"POSIX", 1252},
      {"", 1252},
      {"C.UTF-8", 1252},
      {"en_US.UTF-8", 1252},
      {"de_DE@euro", 1252},
      {"fr_FR", 1252},
      {"ru_RU.UTF-8", 1252},
      {"ja_JP.UTF-8", 932},
      {"ja_JP.eucJP", 932},
      {"ja", 932},
      {"ko_KR.EUC-KR", 949},
      {"zh_CN.GB18030", 936},
      {"zh_SG.UTF-8", 936},
      {"zh", 936},
      {"zh_TW.Big5", 950},
      {"zh_HK.UTF-8", 950},
      {"zh_MO", 950},
  };
  for (const CLocaleCase& c : arrLocales) EXPECT_EQ(c.nCodePage, zoMbcsCodePageOfLocale(c.pszLocale)) << c.pszLocale;
  EXPECT_EQ(1252, zoMbcsCodePageOfLocale(NULL));
  // In fresh programs: which variable rules.
  struct CEnvCase {
    const char* pszAll;    // LC_ALL, or NULL for none
    const char* pszCtype;  // LC_CTYPE
    const char* pszLang;   // LANG
    int nCodePage;
  };
  const CEnvCase arrEnvs[] = {
      {NULL, NULL, NULL, 1252},
      {NULL, NULL, "ja_JP.UTF-8", 932},
      {NULL, "ko_KR.UTF-8", "ja_JP.UTF-8", 949},
      {"zh_TW.UTF-8", "ko_KR.UTF-8", "ja_JP.UTF-8", 950},
      {"", "", "zh_CN.UTF-8", 936},
  };
  const char* const apszNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string arrSaved[3];
  bool arrHad[3];
  for (int i = 0; i < 3; i++) {
    const char* psz = getenv(apszNames[i]);
    arrHad[i] = psz != NULL;
    if (psz != NULL) arrSaved[i] = psz;
  }
  for (const CEnvCase& c : arrEnvs) {
    const char* const apszValues[] = {c.pszAll, c.pszCtype, c.pszLang};
    for (int i = 0; i < 3; i++) {
      if (apszValues[i] == NULL)
        unsetenv(apszNames[i]);
      else
        setenv(apszNames[i], apszValues[i], 1);
    }
    zotest::CChildProcess child;
    ASSERT_TRUE(child.Start("DefaultCodePage", {std::to_string(c.nCodePage)}, true));
    EXPECT_EQ(0, child.Wait()) << "LC_ALL " << (c.pszAll ? c.pszAll : "unset") << ", LC_CTYPE "
                               << (c.pszCtype ? c.pszCtype : "unset") << ", LANG " << (c.pszLang ? c.pszLang : "unset");
  }
  for (int i = 0; i < 3; i++) {
    if (arrHad[i])
      setenv(apszNames[i], arrSaved[i].c_str(), 1);
    else
      unsetenv(apszNames[i]);
  }
  EXPECT_EQ(-1, _setmbcp(437));
  EXPECT_EQ(-1, _setmbcp(0));
  for (int nCodePage : {932, 936, 949, 950, 1252, 65001}) {
    EXPECT_EQ(0, _setmbcp(nCodePage)) << nCodePage;
    EXPECT_EQ(nCodePage, _getmbcp());
  }
#endif
}

// The lead-byte ranges of each code page, checked at every byte value.
TEST_F(MbcsTest, LeadByteRanges) {
  ZO_POSIX_ONLY("our stand-in's code pages (Windows has the run-time's own)");
#ifndef _WIN32
  struct Case {
    int nCodePage;
    bool (*pfnIsLead)(unsigned c);
  };
  const Case cases[] = {
      {932, [](unsigned c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }},
      {936, [](unsigned c) { return c >= 0x81 && c <= 0xFE; }},
      {949, [](unsigned c) { return c >= 0x81 && c <= 0xFE; }},
      {950, [](unsigned c) { return c >= 0x81 && c <= 0xFE; }},
      {1252, [](unsigned) { return false; }},
      {65001, [](unsigned) { return false; }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, _setmbcp(c.nCodePage));
    for (unsigned b = 0; b < 0x100; b++)
      EXPECT_EQ(c.pfnIsLead(b), _ismbblead(b) != 0) << "code page " << c.nCodePage << " byte " << b;
    // 0x181 has the low byte 0x81, a lead byte in 932, 936, 949 and 950, so a lookup that cut its
    // argument to eight bits would fail here.
    EXPECT_EQ(0, _ismbblead(0x181)) << c.nCodePage;
  }
#endif
}

TEST_F(MbcsTest, CompareIsUnsignedByteOrderWithoutLeadBytes) {
  ZO_POSIX_ONLY("our stand-in's code pages (Windows has the run-time's own)");
#ifndef _WIN32
  struct Case {
    const char* s1;
    const char* s2;
    int nSign;
  };
  // 0xE9 against 'z' (0x7A) is 233 against 122; as signed chars it would be -23 and the order
  // would flip.
  const Case cases[] = {
      {"", "", 0},      {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1},   {"ab", "abc", -1},
      {"abc", "ab", 1}, {"A", "a", -1},    {"\xE9", "z", 1},   {"\x81", "\x7F", 1}, {"a\xFF", "a\x01", 1},
  };
  for (int nCodePage : {65001, 1252}) {
    ASSERT_EQ(0, _setmbcp(nCodePage));
    for (const Case& c : cases)
      EXPECT_EQ(c.nSign, Cmp(c.s1, c.s2)) << nCodePage << " '" << c.s1 << "' '" << c.s2 << "'";
  }
  // A null string sorts as an empty one: equal to "" and before "a".
  EXPECT_EQ(0, Cmp(nullptr, ""));
  EXPECT_EQ(-1, Cmp(nullptr, "a"));
#endif
}

// Under 932 a double-byte character compares by its whole value: 0x8140
// sorts after the single-byte 0xA1 although its first byte is smaller.
TEST_F(MbcsTest, CompareByCharactersUnderDoubleBytePage) {
  ASSERT_EQ(0, _setmbcp(932));
  // The literals are split because a hex escape takes every hex digit after it, so the 'a' would
  // join \x5C.
  EXPECT_EQ(0, Cmp("\x83\x5C"
                   "a",
                   "\x83\x5C"
                   "a"));
  EXPECT_EQ(1, Cmp("\x81\x40", "\xA1"));
  EXPECT_EQ(-1, Cmp("\x83\x5C", "\x83\x5D"));
  EXPECT_EQ(1, Cmp("\x83\x5C", "\x83"));  // a lone lead byte before the end
  EXPECT_EQ(-1, Cmp("\x83", "\x83\x5C"));
  EXPECT_EQ(1, Cmp("a\x83\x5C", "a"));
}

}  // namespace
