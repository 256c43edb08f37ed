// tests/platform/ini_read_test.cpp — GetPrivateProfileStringA: look-ups,
// trimming, quotes, case, duplicates, line ends, the buffer size and the
// listings.
#include <string.h>

#include <string>

#include "Profile.h"
#include "ini_test_support.h"

using namespace std::string_literals;

namespace {

// Table rows carry a file's bytes, one query and the expected text; the table test puts the bytes
// in m_strFile, asks through the fixture's Read and compares text and returned length. Read gives
// back the whole buffer, not a C string, so single-value tests cut it at the first zero with
// c_str(), while the listing tests compare the embedded zeros. The other tests arrange the file
// themselves, and where a path must be missing or a folder they repoint m_strFile, which Read
// consults at each call.
struct CReadCase {
  const char* pszWhat;     // what the case shows
  std::string strFile;     // the file's bytes
  const char* pszSection;  // section asked for
  const char* pszKey;      // key asked for
  const char* pszDefault;  // default given
  std::string strExpected; // text read
};

// Lets a failed check name its case through "<< c" rather than print the raw file bytes.
std::ostream& operator<<(std::ostream& os, const CReadCase& c) { return os << c.pszWhat; }

// The longest value that fits a 1024-byte buffer, which needs one byte for the closing zero.
const std::string g_strLong1023(1023, 'x');
// One byte too long for that buffer. The final 'z' differs from the rest, so a cut in the wrong
// place shows up in the text as well as in the length.
const std::string g_strLong1024 = std::string(1023, 'y') + "z";

// Must stay below the two long strings: objects in one source file are initialized in order of
// definition, and the last rows copy them. Rows with a zero byte inside need the s suffix, since a
// plain literal would end at the first zero when converted to std::string.
const CReadCase g_arrCases[] = {
    {"plain CRLF", "[s]\r\nk=v\r\n", "s", "k", "d", "v"},
    {"LF only", "[a]\nx=1\n[s]\nk=v\n", "s", "k", "d", "v"},
    {"CR only", "[a]\rx=1\r[s]\rk=v\r", "s", "k", "d", "v"},
    {"last line without a line end", "[s]\r\nk=v", "s", "k", "d", "v"},
    {"blanks around everything", "  [ s ]  \n \t k \t=  v w \x1A\n", " s\t", "k ", "d", "v w"},
    {"vertical tab and form feed trimmed", "[s]\n\x0Bk\x0C=\x0Bv\x0C\n", "s", "k", "d", "v"},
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
    {"null default reads empty", "[s]\n", "s", "k", NULL, ""},
    {"default's trailing blanks cut", "", "s", "k", "  d \t ", "  d"},
    {"first duplicate key wins", "[s]\nk=1\nK=2\n", "s", "k", "d", "1"},
    {"only the first duplicate section is searched", "[s]\nk=1\n[S]\nj=2\n", "s", "j", "d", "d"},
    {"name is matched whole", "[s]\nkey=v\n", "s", "ke", "d", "d"},
    {"a name ends at the first '='", "[s]\nk=1=x\n", "s", "k=1", "d", "d"},
    {"a name spelled exactly or not reads alike", "[s]\n\xEF\xBB\xBFk=1\nKey=2\n k3 =3\n", "s", "KEY", "d", "2"},
    {"no comment syntax: ';k' is a key", "[s]\n;k=v\n", "s", ";k", "d", "v"},
    {"a commented key is not the key", "[s]\n;k=v\n", "s", "k", "d", "d"},
    {"a line without '=' is not readable", "[s]\nk\n", "s", "k", "d", "d"},
    {"keys before any header belong to no section", "k=v\n[s]\n", "s", "k", "d", "d"},
    {"header name runs to the last ']'", "[a]b] tail\nk=v\n", "a]b", "k", "d", "v"},
    {"'[' without ']' is a key line", "[s\nk=v\n", "s", "k", "d", "d"},
    {"empty section name", "[]\nk=v\n", "", "k", "d", "v"},
    {"NUL ends a value", "[s]\nk=ab\0cd\n"s, "s", "k", "d", "ab"},
    {"NUL bytes elsewhere", "\0\0\n[s]\nk=v\n\0"s, "s", "k", "d", "v"},
    {"high bytes pass unchanged", "[s]\nk=\x80\xFF\xE4\n", "s", "k", "d", "\x80\xFF\xE4"},
    {"UTF-8 byte-order mark before the first header", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", "d",
     "v"},
    {"1023 bytes read whole", "[s]\nk=" + g_strLong1023 + "\n", "s", "k", "d", g_strLong1023},
    {"1024 bytes cut to 1023", "[s]\nk=" + g_strLong1024 + "\n", "s", "k", "d",
     g_strLong1024.substr(0, 1023)},
};

// This Read hides the two-argument one of CIniTempDir, so that the default, the buffer size and
// the returned count can be varied too.
class IniReadTest : public CIniTempDir {
 protected:
  // Reads with a 1024-byte buffer followed by guard bytes.
  std::string Read(const char* pszSection, const char* pszKey, const char* pszDefault,
                   DWORD nSize = 1024, DWORD* pnResult = NULL) {
    // The 16 extra bytes keep their '#' unless the call writes beyond the nSize it was told about.
    std::string strBuf(nSize + 16, '#');
    DWORD n = GetPrivateProfileStringA(pszSection, pszKey, pszDefault, &strBuf[0], nSize,
                                       m_strFile.c_str());
    EXPECT_EQ(strBuf.substr(nSize), std::string(16, '#')) << "written past the buffer";
    if (pnResult != NULL) *pnResult = n;
    // Bytes after the terminator come back as well, still '#' where the call left them, so a
    // comparison of the full string also covers its zeros.
    return strBuf.substr(0, nSize);
  }
};

TEST_F(IniReadTest, TableOfLookups) {
  for (const CReadCase& c : g_arrCases) {
    Put(m_strFile, c.strFile);
    DWORD n = 0;
    std::string strBuf = Read(c.pszSection, c.pszKey, c.pszDefault, 1024, &n);
    EXPECT_EQ(std::string(strBuf.c_str()), c.strExpected) << c;
    // The count leaves out the terminator: the 1024-byte value yields 1023, the buffer size less
    // one.
    EXPECT_EQ(n, c.strExpected.size()) << c;
  }
}

// Nothing is Put first, so t.ini does not exist in the fresh folder when the first read runs.
TEST_F(IniReadTest, MissingFileAndFolderGiveTheDefault) {
  DWORD n = 0;
  EXPECT_EQ(std::string(Read("s", "k", "dflt", 1024, &n).c_str()), "dflt");
  EXPECT_EQ(n, 4u);
  m_strFile = m_strDir + "/no/such.ini";
  EXPECT_EQ(std::string(Read("s", "k", "dflt").c_str()), "dflt");
  m_strFile = m_strDir;  // a folder
  EXPECT_EQ(std::string(Read("s", "k", "dflt").c_str()), "dflt");
}

TEST_F(IniReadTest, BufferSizeRules) {
  Put(m_strFile, "[s]\nk=abcdef\n");
  DWORD n = 99;
  // Four bytes hold "abc" and the terminator, hence a count of 3. With one byte, only the
  // terminator fits and the count is 0.
  EXPECT_EQ(std::string(Read("s", "k", "d", 4, &n).c_str()), "abc");
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(Read("s", "k", "d", 1, &n), std::string(1, '\0'));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(std::string(Read("s", "x", "default", 3, &n).c_str()), "de") << "default cut too";
  EXPECT_EQ(n, 2u);
  char ch = '#';
  // Called directly on a single char, because with size 0 not even the terminator may be stored.
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", "d", &ch, 0, m_strFile.c_str()), 0u);
  EXPECT_EQ(ch, '#') << "nSize 0 touches nothing";
}

// "k=v" stands before any header and adds no name; [ONE] repeats [one] apart from case, so the
// first spelling is listed once.
TEST_F(IniReadTest, NullSectionListsSectionsOnce) {
  Put(m_strFile, "k=v\n[one]\na=1\n[Two]\n[ONE]\nb=2\n[three]\n");
  DWORD n = 0;
  std::string str = Read(NULL, "ignored", "d", 1024, &n);
  // Each name ends in a zero and one more closes the list. The count omits that last zero: 4 + 4 +
  // 6 = 14, so n + 1 bytes are compared.
  EXPECT_EQ(str.substr(0, n + 1), "one\0Two\0three\0\0"s);
  EXPECT_EQ(n, 14u);
  // Too small: the list is cut and ends with two zeros.
  str = Read(NULL, NULL, "d", 6, &n);
  // Two of the six bytes are kept for the closing zeros, leaving four for "one" and its own zero.
  // The count is therefore nSize - 2, which tells a cut list from a complete one.
  EXPECT_EQ(str, "one\0\0\0"s);
  EXPECT_EQ(n, 4u);
  Put(m_strFile, "");
  str = Read(NULL, NULL, "d", 4, &n);
  EXPECT_EQ(n, 0u);
  // An empty list is two zeros; the default "d" is not used in its place.
  EXPECT_EQ(str.substr(0, 2), "\0\0"s);
}

// ";c" is left out here although a look-up by that exact name would find it, as the table's ";k"
// row shows. "K1" counts as a repeat of "k1", and "k2" is listed despite its empty value.
TEST_F(IniReadTest, NullKeyListsKeysButNotCommentsOrBareLines) {
  Put(m_strFile, "[s]\r\n k1 = 1\r\n;c=x\r\nbare\r\nK1=dup\r\nk2=\r\n[t]\r\nk3=3\r\n");
  DWORD n = 0;
  std::string str = Read("S", NULL, "d", 1024, &n);
  EXPECT_EQ(str.substr(0, n + 1), "k1\0k2\0\0"s);
  EXPECT_EQ(n, 6u);
  str = Read("missing", NULL, "d", 1024, &n);
  EXPECT_EQ(n, 0u);
}

// Both versions are eight bytes long and written in quick succession, so a cache that relied on
// file size or a coarse timestamp would return the old value.
TEST_F(IniReadTest, EveryCallSeesTheFileAsItIsNow) {
  Put(m_strFile, "[s]\nk=1\n");
  EXPECT_EQ(std::string(Read("s", "k", "d").c_str()), "1");
  Put(m_strFile, "[s]\nk=2\n");
  EXPECT_EQ(std::string(Read("s", "k", "d").c_str()), "2");
}

TEST_F(IniReadTest, AnyBytesParseWithoutHarm) {
  // A binary file, and a line of megabytes holding the key at its end.
  std::string strBinary;
  // 7919 is odd, so the low byte runs through all 256 values before repeating; zeros, line ends
  // and brackets all occur.
  for (int i = 0; i < 70000; ++i) strBinary.push_back(static_cast<char>((i * 7919) & 0xFF));
  // The leading line end matters: without it the header would be the tail of the last binary line
  // and not be recognized.
  Put(m_strFile, strBinary + "\n[s]\nk=v");
  EXPECT_EQ(std::string(Read("s", "k", "d").c_str()), "v");
  // The four-megabyte run is a key name, which must be passed over to reach the short key on the
  // following line.
  Put(m_strFile, "[s]\n" + std::string(4 << 20, 'a') + "=big\nk=v\n");
  EXPECT_EQ(std::string(Read("s", "k", "d").c_str()), "v");
  // A lone CR ends a line, so this is about a million empty lines ahead of the header.
  Put(m_strFile, std::string(1 << 20, '\r') + "[s]\nk=v\n");
  EXPECT_EQ(std::string(Read("s", "k", "d").c_str()), "v");
}

}  // namespace
