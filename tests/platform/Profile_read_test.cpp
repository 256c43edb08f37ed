// tests/platform/Profile_read_test.cpp — GetPrivateProfileStringA: look-ups,
// comments, headers, trimming, quotes, case, double-byte names, duplicates,
// line ends, encodings, defaults, the buffer size and the listings.
#include <string.h>

#include <string>

#include "Mbcs.h"
#include "Profile.h"
#include "ini_test_support.h"

using namespace std::string_literals;

namespace {

// One row of the look-up table: TableOfLookups writes strFile, makes one call with the section,
// key and default, and compares the text and its length. The default may be NULL. nCodePage comes
// last with an initializer of its own, so that the many rows under the default code page can leave
// it out.
struct CReadCase {
  const char* pszWhat;      // what the case shows
  std::string strFile;      // the file's bytes (it stays as it is)
  const char* pszSection;   // section asked for
  const char* pszKey;       // key asked for
  const char* pszDefault;   // default given
  std::string strExpected;  // text read
  int nCodePage = 0;        // the active code page; 0 for the default, 65001
};

// Lets a failed check print the row with "<< c"; only the row's description goes out, as the file
// text may hold zeros and bytes that print badly.
std::ostream& operator<<(std::ostream& os, const CReadCase& c) { return os << c.pszWhat; }

// With its closing zero this value fills a 1024-byte buffer exactly, the longest that
// TableOfLookups can read whole. Both strings must stand above g_arrCases, whose rows copy them
// while the file's globals are initialized in order.
const std::string g_strLong1023(1023, 'x');
// One byte too long for that buffer. The last byte differs from the others, so a result that ends
// in 'z' would show that the wrong end was cut.
const std::string g_strLong1024 = std::string(1023, 'y') + "z";

// Rows with a zero inside need the "s" suffix, or the string would end at the zero; "\x0B" and "d"
// stand apart because a hex escape would swallow the 'd'. The code page decides some results: in
// k\x83\x41 and k\x83\x61 the last bytes are 'A' and 'a' under 65001, so the names are equal and
// the first line gives "1"; under 932 they are trail bytes, so the second line gives "2". In the
// UTF-16 rows E9 00 AC 20 is U+00E9 and U+20AC: five bytes in UTF-8, two in 1252.
const CReadCase g_arrCases[] = {
    {"plain CRLF", "[s]\r\nk=v\r\n", "s", "k", "d", "v"},
    {"LF only", "[a]\nx=1\n[s]\nk=v\n", "s", "k", "d", "v"},
    {"CR only", "[a]\rx=1\r[s]\rk=v\r", "s", "k", "d", "v"},
    {"last line without a line end", "[s]\r\nk=v", "s", "k", "d", "v"},
    {"blanks in the file trimmed, spaces passed in trimmed", "  [ s ]  \n \t k \t=  v w \x1A\n", " s  ", " k ", "d",
     "v w"},
    {"vertical tab and form feed trimmed in the file", "[\x0Bs\x0C]\n\x0Bk\x0C=\x0Bv\x0C\n", "s", "k", "d", "v"},
    {"a tab passed in before a section is kept", "[S]\nk=v\n", "\tS", "k", "d", "d"},
    {"a tab passed in after a section is kept", "[S]\nk=v\n", "S\t", "k", "d", "d"},
    {"a vertical tab passed in before a key is kept", "[S]\nk=v\n", "S", "\x0Bk", "d", "d"},
    {"a tab passed in after a key is kept", "[S]\nk=v\n", "S", "k\t", "d", "d"},
    {"case of A-Z ignored", "[SeC]\nKeY=v\n", "sEc", "kEy", "d", "v"},
    {"case beyond A-Z kept", "[\xC4]\nk=v\n", "\xE4", "k", "d", "d"},
    {"double quotes stripped", "[s]\nk=\" a b \"\n", "s", "k", "d", " a b "},
    {"single quotes stripped", "[s]\nk='v'\n", "s", "k", "d", "v"},
    {"mismatched quotes kept", "[s]\nk=\"v'\n", "s", "k", "d", "\"v'"},
    {"a lone quote kept", "[s]\nk=\"\n", "s", "k", "d", "\""},
    {"only the outer pair goes", "[s]\nk=\"a\"b\"\n", "s", "k", "d", "a\"b"},
    {"quoted empty is empty", "[s]\nk=\"\"\n", "s", "k", "d", ""},
    {"empty value is not the default", "[s]\nk=\n", "s", "k", "d", ""},
    {"value keeps later '='", "[s]\nk=a=b\n", "s", "k", "d", "a=b"},
    {"missing key", "[s]\nk=v\n", "s", "j", "d", "d"},
    {"missing section", "[s]\nk=v\n", "t", "k", "d", "d"},
    {"empty file", "", "s", "k", "d", "d"},
    {"first duplicate key wins", "[s]\nk=1\nK=2\n", "s", "k", "d", "1"},
    {"only the first duplicate section is searched", "[s]\nk=1\n[S]\nj=2\n", "s", "j", "d", "d"},
    {"name is matched whole", "[s]\nkey=v\n", "s", "ke", "d", "d"},
    {"a name ends at the first '='", "[s]\nk=1=x\n", "s", "k=1", "d", "d"},
    {"a name spelled exactly or not reads alike", "[s]\n\xEF\xBB\xBFk=1\nKey=2\n k3 =3\n", "s", "KEY", "d", "2"},
    {"a line without '=' is not readable", "[s]\nk\n", "s", "k", "d", "d"},
    {"empty section name", "[]\nk=v\n", "", "k", "d", "v"},
    {"NUL ends a value", "[s]\nk=ab\0cd\n"s, "s", "k", "d", "ab"},
    {"NUL bytes elsewhere", "\0\0\n[s]\nk=v\n\0"s, "s", "k", "d", "v"},
    {"high bytes pass unchanged", "[s]\nk=\x80\xFF\xE4\n", "s", "k", "d", "\x80\xFF\xE4"},
    {"1023 bytes read whole", "[s]\nk=" + g_strLong1023 + "\n", "s", "k", "d", g_strLong1023},
    {"1024 bytes cut to 1023", "[s]\nk=" + g_strLong1024 + "\n", "s", "k", "d", g_strLong1024.substr(0, 1023)},
    // Comments: the first non-blank byte of the line is ';'.
    {"a comment is not the key ';k'", "[s]\n;k=v\n", "s", ";k", "d", "d"},
    {"a comment is not the key 'k'", "[s]\n;k=v\n", "s", "k", "d", "d"},
    {"blanks before a comment's ';'", "[s]\n \t\x0B;k=v\n", "s", "k", "d", "d"},
    {"a comment hides no later key", "[s]\n;k=c\nk=v\n", "s", "k", "d", "v"},
    {"';' inside a key is a byte of its name", "[s]\nk;x=v\n", "s", "k;x", "d", "v"},
    {"';' inside a value is a byte of it", "[s]\nk=a ;b\n", "s", "k", "d", "a ;b"},
    {"';' inside a section name is a byte of it", "[s;t]\nk=v\n", "s;t", "k", "d", "v"},
    {"'#' is an ordinary byte", "[s]\n#k=v\n", "s", "#k", "d", "v"},
    // Headers: the name ends at the first ']'; none is needed.
    {"what follows the first ']' is ignored", "[sec]whoops]\nk=v\n", "sec", "k", "d", "v"},
    {"the name is not the text to the last ']'", "[sec]whoops]\nk=v\n", "sec]whoops", "k", "d", "d"},
    {"two headers on a line are the first", "[a][b]]\nk=v\n", "a", "k", "d", "v"},
    {"a header without ']', blanks trimmed", "[S   \nk=v\n", "S", "k", "d", "v"},
    {"'S]' is no header", "[t]\nS]\nk=v\n", "S", "k", "d", "d"},
    {"'S]' leaves the key in the section before", "[t]\nS]\nk=v\n", "t", "k", "d", "v"},
    {"'[[sec]' is the section '[sec'", "[[sec]\nk=v\n", "[sec", "k", "d", "v"},
    // Keys before the first header belong to no section.
    {"keys before any header: not in a named section", "k=v\n[s]\n", "s", "k", "d", "d"},
    {"keys before any header: not in the empty section", "k=v\n[]\nj=1\n", "", "k", "d", "d"},
    // The default loses trailing spaces only.
    {"null default reads empty", "[s]\n", "s", "k", NULL, ""},
    {"default's trailing spaces cut", "", "s", "k", "  d  ", "  d"},
    {"default's trailing tab kept", "", "s", "k", "d \t", "d \t"},
    {"default's line breaks kept", "", "s", "k", "\r\nd\r\n", "\r\nd\r\n"},
    {"default's vertical tab kept", "", "s", "k",
     "\x0B"
     "d\x0B",
     "\x0B"
     "d\x0B"},
    {"a default of spaces only is empty", "", "s", "k", "    ", ""},
    {"a default's quotes are kept", "", "s", "k", "\"q\"", "\"q\""},
    // Encodings.
    {"UTF-16 LE file", Utf16("[s]\r\nk=v\r\n"), "s", "k", "d", "v"},
    {"UTF-16 LE file: text in the code page", Utf16("[s]\r\nk=") + "\xE9\0\xAC\x20"s, "s", "k", "d",
     "\xC3\xA9\xE2\x82\xAC"},
    {"UTF-16 LE file under 1252", Utf16("[s]\r\nk=") + "\xE9\0\xAC\x20"s, "s", "k", "d", "\xE9\x80", 1252},
    {"UTF-16 LE file: a lost character reads '?'", Utf16("[s]\r\nk=a") + "\x00\xD8"s + Utf16("b", false), "s", "k", "d",
     "a?b"},
    {"UTF-16 LE text without its mark is not UTF-16", Utf16("[s]\r\nk=v\r\n", false), "s", "k", "d", "d"},
    {"a UTF-8 mark hides the header on its line", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", "d", "d"},
    {"a UTF-8 mark is a byte of the first key's name", "\xEF\xBB\xBF[s]\r\n[t]\r\nk=v\r\n", "t", "k", "d", "v"},
    {"a UTF-16 BE file gives the default", "\xFE\xFF\0[\0s\0]\0\r\0\n\0k\0=\0v\0\r\0\n"s, "s", "k", "d", "d"},
    {"a UTF-16 BE mark before 8-bit text gives the default", "\xFE\xFF\r\n[s]\r\nk=v\r\n", "s", "k", "d", "d"},
    // Double-byte names: a trail byte never folds.
    {"932: trail bytes 0x41 and 0x61 differ", "[s]\nk\x83\x41=1\nk\x83\x61=2\n", "s", "k\x83\x61", "d", "2", 932},
    {"932: a trail byte of a section differs", "[\x83\x41]\nk=1\n[\x83\x61]\nk=2\n", "\x83\x61", "k", "d", "2", 932},
    {"932: ASCII beside a double-byte character folds", "[s]\nk\x83\x41=1\n", "S", "K\x83\x41", "d", "1", 932},
    {"932: a lone lead byte at the end folds nothing", "[s]\nK\x83=1\n", "s", "k\x83", "d", "1", 932},
    {"65001: the same bytes are single ones and fold", "[s]\nk\x83\x41=1\nk\x83\x61=2\n", "s", "k\x83\x61", "d", "1"},
};

class ProfileReadTest : public CIniTempDir {
 protected:
  // Reads with a 1024-byte buffer followed by guard bytes.
  std::string Read(const char* pszSection, const char* pszKey, const char* pszDefault, DWORD nSize = 1024,
                   DWORD* pnResult = NULL) {
    // The 16 bytes past nSize are guards. The function is told of nSize bytes only, so a '#'
    // changed there means that it wrote too far.
    std::string strBuf(nSize + 16, '#');
    DWORD n = GetPrivateProfileStringA(pszSection, pszKey, pszDefault, &strBuf[0], nSize, m_strFile.c_str());
    EXPECT_EQ(strBuf.substr(nSize), std::string(16, '#')) << "written past the buffer";
    if (pnResult != NULL) *pnResult = n;
    // The whole buffer is returned, closing zeros and untouched '#' included, because listings
    // hold zeros between their names. A caller that wants the plain text cuts it at the first zero
    // with c_str().
    return strBuf.substr(0, nSize);
  }
};

TEST_F(ProfileReadTest, TableOfLookups) {
  for (const CReadCase& c : g_arrCases) {
    Put(m_strFile, c.strFile);
    ASSERT_EQ(_setmbcp(c.nCodePage == 0 ? 65001 : c.nCodePage), 0) << c;
    DWORD n = 0;
    std::string strBuf = Read(c.pszSection, c.pszKey, c.pszDefault, 1024, &n);
    _setmbcp(65001);
    EXPECT_EQ(std::string(strBuf.c_str()), c.strExpected) << c;
    EXPECT_EQ(n, c.strExpected.size()) << c;
    EXPECT_EQ(Get(m_strFile), c.strFile) << c << ": a read changed the file";
  }
}

// Values are read whole, whatever their length (a buffer large enough
// given): 65,536 bytes are no special case.
TEST_F(ProfileReadTest, ValuesAreReadWhole) {
  for (size_t nLength : {size_t(65535), size_t(65536), size_t(65537), size_t(1) << 20}) {
    const std::string strValue(nLength, 'v');
    Put(m_strFile, "[s]\r\nk=" + strValue + "\r\n");
    DWORD n = 0;
    std::string strBuf = Read("s", "k", "d", static_cast<DWORD>(nLength + 1), &n);
    EXPECT_EQ(n, nLength);
    EXPECT_EQ(strBuf.substr(0, nLength + 1), strValue + std::string(1, '\0')) << nLength;
  }
}

// Listings: a NULL section lists the sections, a NULL key the keys of the
// section, as often as they stand in the file; comments and lines without
// '=' are no keys. A list that does not fit is cut to nSize-2 bytes and
// ended by two zeros; sizes 1 and 2 give 0. A section that is missing or
// holds no key gives the default instead, as one text cut to nSize-1 bytes
// with its trailing spaces (what Windows' functions give under Wine).
struct CListCase {
  const char* pszWhat;
  std::string strFile;
  const char* pszSection;   // NULL lists the sections
  DWORD nSize;              // the buffer's size
  // Only as many bytes as stand here are compared, so a row need not say what the rest of a larger
  // buffer holds.
  std::string strExpected;  // the buffer's first nSize bytes
  // Counts each name with its own zero but not the zero that ends the list.
  DWORD nResult;
};

const CListCase g_arrLists[] = {
    {"sections, repeats included", "k=v\n[one]\na=1\n[Two]\n[ONE]\nb=2\n[three]\n[one]\n", NULL, 32,
     "one\0Two\0ONE\0three\0one\0\0"s, 22},
    {"keys, repeats included", "[s]\r\n k1 = 1\r\n;c=x\r\nbare\r\nK1=dup\r\nk2=\r\n[t]\r\nk3=3\r\n", "S", 16,
     "k1\0K1\0k2\0\0"s, 9},
    {"keys of the first section of the name only", "[s]\na=1\n[s]\nb=2\n", "s", 8, "a\0\0"s, 2},
    {"headers without ']' and with a tail", "[a\n[b]x]\n[[c]\n", NULL, 16, "a\0b\0[c\0\0"s, 7},
    {"no sections", "", NULL, 4, "\0\0"s, 0},
    {"a missing section: the default", "[s]\nk=1\n", "t", 4, "d\0"s, 1},
    {"a section without keys: the default", "[s]\nk=1\n[e]\n;k=2\nbare\n", "e", 4, "d\0"s, 1},
    {"too small: cut, two zeros, size - 2", "[one]\n[two]\n", NULL, 6, "one\0\0\0"s, 4},
    {"too small inside a name", "[one]\n[two]\n", NULL, 4, "on\0\0"s, 2},
    {"size 3", "[one]\n", NULL, 3, "o\0\0"s, 1},
    {"size 2", "[one]\n", NULL, 2, "\0\0"s, 0},
    {"size 1", "[one]\n", NULL, 1, "\0"s, 0},
    {"keys too small", "[s]\nalpha=1\nbeta=2\n", "s", 8, "alpha\0\0"s, 6},
};

TEST_F(ProfileReadTest, TableOfListings) {
  for (const CListCase& c : g_arrLists) {
    Put(m_strFile, c.strFile);
    DWORD n = 99;
    std::string strBuf = Read(c.pszSection, NULL, "d", c.nSize, &n);
    EXPECT_EQ(strBuf.substr(0, c.strExpected.size()), c.strExpected) << c.pszWhat;
    EXPECT_EQ(n, c.nResult) << c.pszWhat;
    EXPECT_EQ(Get(m_strFile), c.strFile) << c.pszWhat;
  }
}

// The default a missing section's listing gives: as given, trailing spaces
// and all, cut to nSize-1 bytes; a NULL default gives nothing; a file that
// is not there lists the default too.
TEST_F(ProfileReadTest, ListingOfNoKeysGivesTheDefaultAsGiven) {
  struct CCase {
    const char* pszWhat;
    const char* pszDefault;
    DWORD nSize;
    std::string strExpected;
    DWORD nResult;
  };
  const CCase arrCases[] = {
      {"trailing spaces kept", "dflt  ", 16, "dflt  \0"s, 6},
      {"cut to the buffer", "longer", 4, "lon\0"s, 3},
      {"no default", NULL, 4, "\0"s, 0},
  };
  Put(m_strFile, "[s]\r\nk=1\r\n");
  for (const CCase& c : arrCases) {
    DWORD n = 99;
    std::string strBuf = Read("t", NULL, c.pszDefault, c.nSize, &n);
    EXPECT_EQ(strBuf.substr(0, c.strExpected.size()), c.strExpected) << c.pszWhat;
    EXPECT_EQ(n, c.nResult) << c.pszWhat;
  }
  m_strFile = m_strDir + "/missing.ini";
  DWORD n = 99;
  EXPECT_EQ(Read("s", NULL, "d", 4, &n).substr(0, 2), "d\0"s);
  EXPECT_EQ(n, 1u);
}

TEST_F(ProfileReadTest, MissingFileAndFolderGiveTheDefault) {
  DWORD n = 0;
  EXPECT_EQ(std::string(Read("s", "k", "dflt", 1024, &n).c_str()), "dflt");
  EXPECT_EQ(n, 4u);
  m_strFile = m_strDir + "/no/such.ini";
  EXPECT_EQ(std::string(Read("s", "k", "dflt").c_str()), "dflt");
  m_strFile = m_strDir;  // a folder
  EXPECT_EQ(std::string(Read("s", "k", "dflt").c_str()), "dflt");
}

TEST_F(ProfileReadTest, BufferSizeRules) {
  Put(m_strFile, "[s]\nk=abcdef\n");
  DWORD n = 99;
  EXPECT_EQ(std::string(Read("s", "k", "d", 4, &n).c_str()), "abc");
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(Read("s", "k", "d", 1, &n), std::string(1, '\0'));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(std::string(Read("s", "x", "default", 3, &n).c_str()), "de") << "default cut too";
  EXPECT_EQ(n, 2u);
  char ch = '#';
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", "d", &ch, 0, m_strFile.c_str()), 0u);
  EXPECT_EQ(ch, '#') << "nSize 0 touches nothing";
}

TEST_F(ProfileReadTest, NullSectionListsSectionsAsOftenAsTheyStand) {
  Put(m_strFile, "k=v\n[one]\na=1\n[Two]\n[ONE]\nb=2\n[three]\n");
  DWORD n = 0;
  std::string str = Read(NULL, "ignored", "d", 1024, &n);
  EXPECT_EQ(str.substr(0, n + 1), "one\0Two\0ONE\0three\0\0"s);
  EXPECT_EQ(n, 18u);
  // Too small: the list is cut and ends with two zeros.
  str = Read(NULL, NULL, "d", 6, &n);
  EXPECT_EQ(str, "one\0\0\0"s);
  EXPECT_EQ(n, 4u);
  Put(m_strFile, "");
  str = Read(NULL, NULL, "d", 4, &n);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(str.substr(0, 2), "\0\0"s);
}

TEST_F(ProfileReadTest, NullKeyListsKeysButNotCommentsOrBareLines) {
  Put(m_strFile, "[s]\r\n k1 = 1\r\n;c=x\r\nbare\r\nK1=dup\r\nk2=\r\n[t]\r\nk3=3\r\n");
  DWORD n = 0;
  std::string str = Read("S", NULL, "d", 1024, &n);
  EXPECT_EQ(str.substr(0, n + 1), "k1\0K1\0k2\0\0"s);
  EXPECT_EQ(n, 9u);
  // A missing section lists no key: the default instead, as Windows'
  // functions give it under Wine.
  str = Read("missing", NULL, "d", 1024, &n);
  EXPECT_EQ(str.substr(0, 2), "d\0"s);
  EXPECT_EQ(n, 1u);
}

TEST_F(ProfileReadTest, EveryCallSeesTheFileAsItIsNow) {
  Put(m_strFile, "[s]\nk=1\n");
  EXPECT_EQ(std::string(Read("s", "k", "d").c_str()), "1");
  Put(m_strFile, "[s]\nk=2\n");
  EXPECT_EQ(std::string(Read("s", "k", "d").c_str()), "2");
}

TEST_F(ProfileReadTest, AnyBytesParseWithoutHarm) {
  // A binary file, and a line of megabytes holding the key at its end.
  std::string strBinary;
  for (int i = 0; i < 70000; ++i) strBinary.push_back(static_cast<char>((i * 7919) & 0xFF));
  Put(m_strFile, strBinary + "\n[s]\nk=v");
  EXPECT_EQ(std::string(Read("s", "k", "d").c_str()), "v");
  Put(m_strFile, "[s]\n" + std::string(4 << 20, 'a') + "=big\nk=v\n");
  EXPECT_EQ(std::string(Read("s", "k", "d").c_str()), "v");
  Put(m_strFile, std::string(1 << 20, '\r') + "[s]\nk=v\n");
  EXPECT_EQ(std::string(Read("s", "k", "d").c_str()), "v");
}

}  // namespace
