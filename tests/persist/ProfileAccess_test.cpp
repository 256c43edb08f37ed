// tests/persist/ProfileAccess_test.cpp — the profile access layer: the
// container back end through a recording fake container, the INI back end
// on real files (and what the carry rules say of it), and the hand-off of a
// NULL container to the INI twins.
#include <limits.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeSSFile.h"
#include "PlatformFaults.h"
#include "ProfileAccess.h"
#include "TempDir.h"

namespace {

using zotest::CFakeSSFile;

std::string Hex(const std::string& str) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string strHex;
  for (unsigned char ch : str) {
    if (!strHex.empty()) strHex += ' ';
    strHex += kDigits[ch >> 4];
    strHex += kDigits[ch & 0xF];
  }
  return strHex;
}

std::string Bytes(const CString& str) { return std::string(str, str.GetLength()); }

// ---------------------------------------------------------------------------
// Container writes.

TEST(ProfileAccessContainerTest, WriteToAnExistingEntryCallsExistsAndWrite) {
  CFakeSSFile file;
  file.m_mapEntries["i_vv0"] = "old";
  gfnWriteInt("i_v", "v0", 7, "", &file);
  EXPECT_EQ("Exists(i_vv0) Write(i_vv0,4)", file.Trace());
  file.ClearCalls();
  gfnWriteString("i_v", "v0", "text", "", &file);
  EXPECT_EQ("Exists(i_vv0) Write(i_vv0,4)", file.Trace());
  EXPECT_EQ("text", file.m_mapEntries["i_vv0"]);
}

TEST(ProfileAccessContainerTest, WriteToAMissingEntryCreatesItFirst) {
  for (bool bFailCreate : {false, true}) {
    CFakeSSFile file;
    file.m_bFailCreate = bFailCreate;
    gfnWriteInt("s", "k", 1, "", &file);
    gfnWriteString("s", "t", "ab", "", &file);
    // Write follows whatever Create reported.
    EXPECT_EQ("Exists(sk) Create(sk) Write(sk,4) Exists(st) Create(st) Write(st,2)", file.Trace())
        << "Create fails: " << bFailCreate;
  }
}

TEST(ProfileAccessContainerTest, IntIsWrittenAsFourBytesLeastSignificantFirst) {
  struct {
    int nValue;
    const char* pszHex;
  } const kCases[] = {
      {1, "01 00 00 00"},       {-1, "FF FF FF FF"},      {0, "00 00 00 00"},  {0x12345678, "78 56 34 12"},
      {INT_MAX, "FF FF FF 7F"}, {INT_MIN, "00 00 00 80"}, {-2, "FE FF FF FF"}, {256, "00 01 00 00"},
  };
  for (const auto& c : kCases) {
    CFakeSSFile file;
    gfnWriteInt("s", "k", c.nValue, "", &file);
    ASSERT_EQ(3u, file.m_arrCalls.size()) << c.nValue;
    EXPECT_EQ(4u, file.m_arrCalls[2].m_dwCount) << c.nValue;
    EXPECT_EQ(c.pszHex, Hex(file.m_arrCalls[2].m_strData)) << c.nValue;
    // And it reads back as the same int.
    EXPECT_EQ(c.nValue, gfnReadInt("s", "k", 99, "", &file)) << c.nValue;
  }
}

TEST(ProfileAccessContainerTest, StringIsWrittenAsItsBytesOnly) {
  const std::string kCases[] = {"abc", "", std::string("a\0b", 3), "\xFF\x80 x", std::string(5000, 'z')};
  for (const std::string& strValue : kCases) {
    CFakeSSFile file;
    gfnWriteString("s", "k", CString(strValue.data(), static_cast<int>(strValue.size())), "", &file);
    ASSERT_EQ(3u, file.m_arrCalls.size()) << Hex(strValue);
    EXPECT_EQ(strValue.size(), file.m_arrCalls[2].m_dwCount) << Hex(strValue);
    EXPECT_EQ(strValue, file.m_arrCalls[2].m_strData) << Hex(strValue);
  }
}

TEST(ProfileAccessContainerTest, FilePathIsNotUsed) {
  zotest::CTempDir dir;
  CString strIni = dir.WinFile("values.ini").c_str();
  CFakeSSFile file;
  gfnWriteInt("s", "i", 5, strIni, &file);
  gfnWriteString("s", "t", "x", strIni, &file);
  EXPECT_EQ(5, gfnReadInt("s", "i", 0, strIni, &file));
  EXPECT_STREQ("x", gfnReadString("s", "t", "", strIni, &file));
  EXPECT_TRUE(dir.Names().empty());
  // The same with an empty path.
  gfnWriteInt("s", "i", 6, "", &file);
  EXPECT_EQ(6, gfnReadInt("s", "i", 0, "", &file));
}

// ---------------------------------------------------------------------------
// Container reads.

// One way a read can fail, and the calls it makes before it gives up.
struct DefaultCase {
  const char* pszWhat;
  std::function<void(CFakeSSFile&)> fnSetUp;  // from a container holding "sk"
  const char* pszIntTrace;                    // gfnReadInt's calls
  const char* pszStringTrace;                 // gfnReadString's calls
};

const std::vector<DefaultCase>& DefaultCases() {
  static const std::vector<DefaultCase> kCases = {
      {"no such entry", [](CFakeSSFile& f) { f.m_mapEntries.clear(); }, "Exists(sk)", "Exists(sk)"},
      {"size query fails", [](CFakeSSFile& f) { f.m_bFailGetSize = true; }, "Exists(sk) GetSize(sk)",
       "Exists(sk) GetSize(sk)"},
      {"size 0", [](CFakeSSFile& f) { f.m_mapEntries["sk"] = ""; }, "Exists(sk) GetSize(sk)", "Exists(sk) GetSize(sk)"},
      {"read fails", [](CFakeSSFile& f) { f.m_bFailRead = true; }, "Exists(sk) GetSize(sk) Read(sk,4,0)",
       "Exists(sk) GetSize(sk) Read(sk,4,0)"},
      {"read fails after filling the buffer",
       [](CFakeSSFile& f) {
         f.m_bFailRead = true;
         f.m_strPartial = "\x05\x06\x07\x08";
       },
       "Exists(sk) GetSize(sk) Read(sk,4,0)", "Exists(sk) GetSize(sk) Read(sk,4,0)"},
      {"read fails after filling part of the buffer",
       [](CFakeSSFile& f) {
         f.m_bFailRead = true;
         f.m_strPartial = "\x05\x06";
       },
       "Exists(sk) GetSize(sk) Read(sk,4,0)", "Exists(sk) GetSize(sk) Read(sk,4,0)"},
  };
  return kCases;
}

TEST(ProfileAccessContainerTest, FailedReadsGiveTheDefault) {
  for (const DefaultCase& c : DefaultCases()) {
    CFakeSSFile file;
    file.m_mapEntries["sk"] = "\x01\x02\x03\x04";
    c.fnSetUp(file);
    EXPECT_EQ(-77, gfnReadInt("s", "k", -77, "", &file)) << c.pszWhat;
    EXPECT_EQ(c.pszIntTrace, file.Trace()) << c.pszWhat;
    file.ClearCalls();
    EXPECT_STREQ("dflt", gfnReadString("s", "k", "dflt", "", &file)) << c.pszWhat;
    EXPECT_EQ(c.pszStringTrace, file.Trace()) << c.pszWhat;
  }
}

TEST(ProfileAccessContainerTest, IntReadNeedsExactlyFourBytes) {
  for (const std::string& strBytes : {std::string("\x01", 1), std::string("\x01\x00\x00", 3),
                                      std::string("\x01\x00\x00\x00\x00", 5), std::string(1000, '\x01')}) {
    CFakeSSFile file;
    file.m_mapEntries["sk"] = strBytes;
    EXPECT_EQ(42, gfnReadInt("s", "k", 42, "", &file)) << Hex(strBytes);
    EXPECT_EQ("Exists(sk) GetSize(sk)", file.Trace()) << Hex(strBytes);
  }
}

// A count read strictly: a missing entry is 0; one of 4 bytes is its int;
// any other size, or a failed size query or read, is no count.
TEST(ProfileAccessContainerTest, CountIsMissingOrFourBytesOrNoCount) {
  const struct {
    const char* pszWhat;
    std::function<void(CFakeSSFile&)> fnSetUp;
    BOOL bCount;
    int nCount;
  } kCases[] = {
      {"missing", [](CFakeSSFile& f) { f.m_mapEntries.clear(); }, TRUE, 0},
      {"four bytes", [](CFakeSSFile&) {}, TRUE, 0x04030201},
      {"negative", [](CFakeSSFile& f) { f.m_mapEntries["sk"] = "\xFF\xFF\xFF\xFF"; }, TRUE, -1},
      {"empty", [](CFakeSSFile& f) { f.m_mapEntries["sk"] = ""; }, FALSE, 0},
      {"one byte", [](CFakeSSFile& f) { f.m_mapEntries["sk"] = "\x05"; }, FALSE, 0},
      {"eight bytes", [](CFakeSSFile& f) { f.m_mapEntries["sk"] = std::string(8, '\x01'); }, FALSE, 0},
      {"size query fails", [](CFakeSSFile& f) { f.m_bFailGetSize = true; }, FALSE, 0},
      {"read fails", [](CFakeSSFile& f) { f.m_bFailRead = true; }, FALSE, 0},
  };
  for (const auto& c : kCases) {
    CFakeSSFile file;
    file.m_mapEntries["sk"] = "\x01\x02\x03\x04";
    c.fnSetUp(file);
    int nCount = 99;
    EXPECT_EQ(c.bCount, gfnReadCount("s", "k", "", &file, nCount)) << c.pszWhat;
    EXPECT_EQ(c.nCount, nCount) << c.pszWhat;
    nCount = 99;
    EXPECT_EQ(c.bCount, gfnReadEntryCount("sk", &file, nCount)) << c.pszWhat;
    EXPECT_EQ(c.nCount, nCount) << c.pszWhat;
  }
}

TEST(ProfileAccessContainerTest, FourByteStringReadsAsAnInt) {
  CFakeSSFile file;
  gfnWriteString("s", "k", "abcd", "", &file);
  EXPECT_EQ(0x64636261, gfnReadInt("s", "k", 0, "", &file));
  gfnWriteString("s", "k", "\xFE\xFF\xFF\xFF", "", &file);
  EXPECT_EQ(-2, gfnReadInt("s", "k", 0, "", &file));
}

TEST(ProfileAccessContainerTest, StringReadTakesTheWholeEntry) {
  CFakeSSFile file;
  file.m_mapEntries["sk"] = "hello";
  EXPECT_STREQ("hello", gfnReadString("s", "k", "dflt", "", &file));
  EXPECT_EQ("Exists(sk) GetSize(sk) Read(sk,5,0)", file.Trace());
  // Longer than any INI value.
  file.m_mapEntries["sk"] = std::string(100000, 'q');
  EXPECT_EQ(std::string(100000, 'q'), Bytes(gfnReadString("s", "k", "", "", &file)));
}

TEST(ProfileAccessContainerTest, ZeroByteCutsAStringEntry) {
  CFakeSSFile file;
  file.m_mapEntries["sk"] = std::string("ab\0cd", 5);
  CString str = gfnReadString("s", "k", "dflt", "", &file);
  EXPECT_EQ(2, str.GetLength());
  EXPECT_STREQ("ab", str);
  // A zero as the first byte leaves an empty text, not the default.
  file.m_mapEntries["sk"] = std::string("\0x", 2);
  EXPECT_TRUE(gfnReadString("s", "k", "dflt", "", &file).IsEmpty());
  // Every length around the word sizes, with no zero and with one at each
  // place: the text ends at the first zero, wherever it lies.
  for (size_t nLength = 1; nLength <= 40; nLength++) {
    for (size_t nZero = 0; nZero <= nLength; nZero++) {  // nLength: no zero
      for (bool bLater : {false, true}) {                // a later zero changes nothing
        std::string strBytes(nLength, 'v');
        for (size_t i = 0; i < nLength; i++) strBytes[i] = static_cast<char>('a' + i % 26);
        if (nZero < nLength) strBytes[nZero] = '\0';
        if (bLater && nZero + 1 < nLength) strBytes[nLength - 1] = '\0';
        file.m_mapEntries["sk"] = strBytes;
        EXPECT_EQ(strBytes.substr(0, nZero), Bytes(gfnReadString("s", "k", "dflt", "", &file)))
            << nLength << " " << nZero << " " << bLater;
      }
    }
  }
}

TEST(ProfileAccessContainerTest, LongEntryNameIsJoinedWhole) {
  // Section and key together beyond any short buffer: the name is still
  // the two joined, and its room is an allocation a fault walk reaches.
  const std::string strSection(200, 's'), strKey(100, 'k');
  CFakeSSFile file;
  gfnWriteString(strSection.c_str(), strKey.c_str(), "long", "", &file);
  ASSERT_EQ(1u, file.m_mapEntries.count(strSection + strKey));
  int nFailures = 0;
  zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
    const CString strS = strSection.c_str(), strK = strKey.c_str();
    run.Arm();
    try {
      EXPECT_STREQ("long", gfnReadString(strS, strK, "", "", &file));
    } catch (CException* e) {
      e->Delete();
      nFailures++;
    }
  });
  EXPECT_GT(nFailures, 0);
}

TEST(ProfileAccessContainerTest, EmptyStringReadsBackAsTheDefault) {
  CFakeSSFile file;
  gfnWriteString("s", "k", "", "", &file);
  ASSERT_EQ(1u, file.m_mapEntries.count("sk"));
  EXPECT_EQ("", file.m_mapEntries["sk"]);
  EXPECT_STREQ("dflt", gfnReadString("s", "k", "dflt", "", &file));
}

TEST(ProfileAccessContainerTest, PairsThatJoinAlikeShareOneEntry) {
  CFakeSSFile file;
  gfnWriteInt("ab", "c", 12, "", &file);
  EXPECT_EQ(12, gfnReadInt("a", "bc", 0, "", &file));
  EXPECT_EQ(12, gfnReadInt("", "abc", 0, "", &file));
  gfnWriteString("abc", "", "via the section", "", &file);
  EXPECT_STREQ("via the section", gfnReadString("ab", "c", "", "", &file));
  EXPECT_EQ(1u, file.m_mapEntries.size());
}

TEST(ProfileAccessContainerTest, SizeTooLargeToHoldThrowsMemoryException) {
  // A size from a damaged file that no buffer can take: the allocation
  // fails as the class library reports it, and nothing is read.
  for (DWORD dwSize : {DWORD(0xFFFFFFFFu), DWORD(0x80000000u), DWORD(INT_MAX)}) {
    CFakeSSFile file;
    file.m_mapEntries["sk"] = "x";
    file.m_bCannedSize = true;
    file.m_dwCannedSize = dwSize;
    bool bThrown = false;
    try {
      gfnReadString("s", "k", "dflt", "", &file);
    } catch (CException* e) {
      bThrown = dynamic_cast<CMemoryException*>(e) != nullptr;
      e->Delete();
    }
    EXPECT_TRUE(bThrown) << dwSize;
    EXPECT_EQ("Exists(sk) GetSize(sk)", file.Trace()) << dwSize;
  }
}

TEST(ProfileAccessContainerTest, FailedAllocationPassesThrough) {
  CFakeSSFile file;
  // A value past a CString's inner room, so that reading it allocates.
  file.m_mapEntries["sk"] = "a value longer than a short text";
  int nFailures = 0;
  zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
    run.Arm();
    try {
      CString str = gfnReadString("s", "k", "dflt", "", &file);
      EXPECT_STREQ("a value longer than a short text", str);
    } catch (CException* e) {
      e->Delete();
      nFailures++;
    }
  });
  EXPECT_GT(nFailures, 0);
}

// ---------------------------------------------------------------------------
// The INI back end, on real files.

class ProfileAccessIniTest : public testing::Test {
 protected:
  CString Ini(const char* pszName = "values.ini") const { return m_dir.WinFile(pszName).c_str(); }
  std::string IniBytes(const char* pszName = "values.ini") const { return zotest::ReadBytes(m_dir.File(pszName)); }
  zotest::CTempDir m_dir;  // holds the INI files
};

TEST_F(ProfileAccessIniTest, MissingValuesGiveTheDefault) {
  // No file at all.
  EXPECT_EQ(-5, gfnIniReadInt("s", "k", -5, Ini()));
  EXPECT_STREQ("dflt", gfnIniReadString("s", "k", "dflt", Ini()));
  EXPECT_TRUE(m_dir.Names().empty());
  zotest::WriteBytes(m_dir.File("values.ini"), "[s]\r\nk=\r\nj=1\r\n[t]\r\n");
  const struct {
    const char* pszSection;
    const char* pszKey;
  } kCases[] = {{"s", "k"}, {"s", "missing"}, {"t", "k"}, {"nosection", "j"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(-5, gfnIniReadInt(c.pszSection, c.pszKey, -5, Ini())) << c.pszSection << "/" << c.pszKey;
    EXPECT_STREQ("dflt", gfnIniReadString(c.pszSection, c.pszKey, "dflt", Ini())) << c.pszSection << "/" << c.pszKey;
  }
}

TEST_F(ProfileAccessIniTest, IntTextIsReadAsAtoiReadsIt) {
  const struct {
    const char* pszText;
    int nExpected;
  } kCases[] = {
      {"12", 12},
      {"12abc", 12},
      {"abc", 0},
      {"-", 0},
      {"+7", 7},
      {"-34", -34},
      {"0", 0},
      {"007", 7},
      {"1 2", 1},
      {"x12", 0},
      {"-0", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"\"9\"", 9},
  };
  for (const auto& c : kCases) {
    zotest::WriteBytes(m_dir.File("values.ini"), std::string("[s]\r\nk=") + c.pszText + "\r\n");
    EXPECT_EQ(c.nExpected, gfnIniReadInt("s", "k", 555, Ini())) << c.pszText;
  }
}

// A count read strictly from INI text: what the read gives (trimmed, a pair
// of quotes dropped, cut at a NUL byte) must be one optional sign and
// digits, within int; an empty value reads as a missing key.
TEST_F(ProfileAccessIniTest, CountTextIsADecimalNumberOrNoCount) {
  const struct {
    std::string strText;
    BOOL bCount;
    int nCount;
  } kCases[] = {
      {"12", TRUE, 12},
      {"  12\t", TRUE, 12},
      {"+7", TRUE, 7},
      {"-34", TRUE, -34},
      {"-0", TRUE, 0},
      {"007", TRUE, 7},
      {"\"9\"", TRUE, 9},
      {"2147483647", TRUE, INT_MAX},
      {"-2147483648", TRUE, INT_MIN},
      {std::string(3000, '0') + "5", TRUE, 5},
      {"", TRUE, 0},
      {"   ", TRUE, 0},
      {"2147483648", FALSE, 0},
      {"-2147483649", FALSE, 0},
      {"99999999999999999999", FALSE, 0},
      {"12abc", FALSE, 0},
      {"abc", FALSE, 0},
      {"-", FALSE, 0},
      {"+", FALSE, 0},
      {"+-1", FALSE, 0},
      {"1 2", FALSE, 0},
      {"- 1", FALSE, 0},
      {"0x10", FALSE, 0},
      {"1e3", FALSE, 0},
      {"1.0", FALSE, 0},
      {"\"\"", TRUE, 0},
      {std::string(3000, ' ') + "x", FALSE, 0},
  };
  for (const auto& c : kCases) {
    zotest::WriteBytes(m_dir.File("values.ini"), "[s]\r\nk=" + c.strText + "\r\n");
    int nCount = 99;
    EXPECT_EQ(c.bCount, gfnIniReadCount("s", "k", Ini(), nCount)) << c.strText.substr(0, 40);
    EXPECT_EQ(c.nCount, nCount) << c.strText.substr(0, 40);
    nCount = 99;
    EXPECT_EQ(c.bCount, gfnReadCount("s", "k", Ini(), NULL, nCount)) << c.strText.substr(0, 40);
  }
  int nCount = 99;
  EXPECT_TRUE(gfnIniReadCount("s", "missing", Ini(), nCount));
  EXPECT_EQ(0, nCount);
}

TEST_F(ProfileAccessIniTest, IntTextBeyondTheRangeIsReadAsAtoiReadsIt) {
  // The reads convert without calling atoi; the C library's own atoi is the
  // reference for numbers beyond int and long, signs and their mistakes.
  const char* kTexts[] = {"2147483648",
                          "-2147483649",
                          "4294967296",
                          "4294967295",
                          "9223372036854775807",
                          "-9223372036854775808",
                          "9223372036854775808",
                          "-9223372036854775809",
                          "99999999999999999999",
                          "-99999999999999999999",
                          "00000000000000000000000042",
                          "+-1",
                          "--1",
                          "-+1",
                          "1e5"};
  for (const char* pszText : kTexts) {
    zotest::WriteBytes(m_dir.File("values.ini"), std::string("[s]\r\nk=") + pszText + "\r\n");
    EXPECT_EQ(atoi(pszText), gfnIniReadInt("s", "k", 555, Ini())) << pszText;
  }
}

TEST_F(ProfileAccessIniTest, IntIsWrittenInDecimal) {
  const struct {
    int nValue;
    const char* pszText;
  } kCases[] = {{0, "0"},
                {-1, "-1"},
                {42, "42"},
                {-10, "-10"},
                {1000000000, "1000000000"},
                {INT_MIN, "-2147483648"},
                {INT_MAX, "2147483647"}};
  for (const auto& c : kCases) {
    gfnIniWriteInt("s", "k", c.nValue, Ini());
    EXPECT_STREQ(c.pszText, gfnIniReadString("s", "k", "dflt", Ini())) << c.nValue;
    EXPECT_EQ(c.nValue, gfnIniReadInt("s", "k", 555, Ini())) << c.nValue;
  }
}

// Values of every length come back whole, around each size the read's
// buffer takes (1024 bytes on the stack, then twice as much per try).
TEST_F(ProfileAccessIniTest, LongValuesAreReadWhole) {
  for (int nLength : {1, 1022, 1023, 1024, 1025, 2047, 2048, 4095, 4096, 5000, 300000}) {
    std::string strValue;
    for (int i = 0; i < nLength; i++) strValue += static_cast<char>('a' + i % 26);
    gfnIniWriteString("s", "k", strValue.c_str(), Ini());
    EXPECT_EQ(strValue, Bytes(gfnIniReadString("s", "k", "dflt", Ini()))) << nLength;
    EXPECT_EQ(strValue, Bytes(gfnReadString("s", "k", "dflt", Ini(), NULL))) << nLength;
  }
  // An int read whole too: the digits behind 2000 zeros still count.
  gfnIniWriteString("s", "n", (std::string(2000, '0') + "42").c_str(), Ini());
  EXPECT_EQ(42, gfnIniReadInt("s", "n", 7, Ini()));
  gfnIniWriteString("s", "n", (std::string(1500, ' ') + "-9").c_str(), Ini());
  EXPECT_EQ(-9, gfnIniReadInt("s", "n", 7, Ini()));
}

// The carry rules (IniCarry.h) state what the INI engine does: a text comes
// back from a write and a read exactly when they say it is carried, and a
// read alters a written text exactly when they say it would. Every byte at
// both ends of a text and inside one, and each quote form.
TEST_F(ProfileAccessIniTest, CarryRulesTellWhichTextsComeBackAsWritten) {
  std::vector<std::string> arrTexts = {
      "",   "\"a\"",     "'a'",  "''",       "\"\"", "\"abc", "abc'",   "\"abc'",
      "\"", "a \"b\" c", "'a\"", "\"a\"b\"", "a\nb", "ab\r",  "\r\nab", std::string("a\0b", 3)};
  for (int nByte = 1; nByte < 256; nByte++) {
    const char ch = static_cast<char>(nByte);
    arrTexts.push_back(std::string(1, ch) + "v" + ch);
    arrTexts.push_back(std::string("v") + ch + "v");
  }
  for (size_t i = 0; i < arrTexts.size(); i++) {
    const std::string& strText = arrTexts[i];
    SCOPED_TRACE("text " + Hex(strText));
    const CString strKey(("k" + std::to_string(i)).c_str());
    const CString strValue(strText.data(), static_cast<int>(strText.size()));
    gfnIniWriteString("s", strKey, strValue, Ini());
    const std::string strRead = Bytes(gfnIniReadString("s", strKey, "", Ini()));
    const int nFault = gfnIniCarryFault(strText.data(), strText.size());
    EXPECT_EQ(nFault == INI_CARRIED, strRead == strText) << "read " << Hex(strRead);
    if (nFault == INI_CARRIED || nFault == INI_BLANK_END || nFault == INI_QUOTED) {
      EXPECT_EQ(gfnIniReadAlters(strText.data(), strText.size()), strRead != strText) << "read " << Hex(strRead);
    }
  }
}

TEST_F(ProfileAccessIniTest, EmptyStringIsStoredButReadsAsTheDefault) {
  gfnIniWriteString("s", "k", "", Ini());
  EXPECT_NE(std::string::npos, IniBytes().find("k=")) << IniBytes();
  EXPECT_STREQ("dflt", gfnIniReadString("s", "k", "dflt", Ini()));
  EXPECT_EQ(9, gfnIniReadInt("s", "k", 9, Ini()));
}

TEST_F(ProfileAccessIniTest, NullContainerDoesWhatTheTwinDoes) {
  // Each step runs on twin.ini through the plain-INI operation and on
  // aware.ini through the container-aware one with no container; results
  // and file bytes must agree after every step.
  CString strTwin = Ini("twin.ini"), strAware = Ini("aware.ini");
  struct Step {
    const char* pszWhat;
    std::function<std::string(const CString&, bool)> fnRun;  // (file, container-aware) -> result
  };
  auto fnInt = [](int n) { return std::to_string(n); };
  auto fnStr = [](const CString& s) { return std::string(s, s.GetLength()); };
  const std::vector<Step> kSteps = {
      {"read int, no file",
       [&](const CString& f, bool b) {
         return fnInt(b ? gfnReadInt("s", "i", 3, f, NULL) : gfnIniReadInt("s", "i", 3, f));
       }},
      {"read string, no file",
       [&](const CString& f, bool b) {
         return fnStr(b ? gfnReadString("s", "t", "d", f, NULL) : gfnIniReadString("s", "t", "d", f));
       }},
      {"write int",
       [&](const CString& f, bool b) {
         b ? gfnWriteInt("s", "i", -12, f, NULL) : gfnIniWriteInt("s", "i", -12, f);
         return std::string();
       }},
      {"write string",
       [&](const CString& f, bool b) {
         b ? gfnWriteString("s", "t", "text", f, NULL) : gfnIniWriteString("s", "t", "text", f);
         return std::string();
       }},
      {"write empty string",
       [&](const CString& f, bool b) {
         b ? gfnWriteString("u", "e", "", f, NULL) : gfnIniWriteString("u", "e", "", f);
         return std::string();
       }},
      {"overwrite int",
       [&](const CString& f, bool b) {
         b ? gfnWriteInt("s", "i", 0, f, NULL) : gfnIniWriteInt("s", "i", 0, f);
         return std::string();
       }},
      {"read int", [&](const CString& f,
                       bool b) { return fnInt(b ? gfnReadInt("s", "i", 3, f, NULL) : gfnIniReadInt("s", "i", 3, f)); }},
      {"read string as int",
       [&](const CString& f, bool b) {
         return fnInt(b ? gfnReadInt("s", "t", 3, f, NULL) : gfnIniReadInt("s", "t", 3, f));
       }},
      {"read string",
       [&](const CString& f, bool b) {
         return fnStr(b ? gfnReadString("s", "t", "d", f, NULL) : gfnIniReadString("s", "t", "d", f));
       }},
      {"read empty string",
       [&](const CString& f, bool b) {
         return fnStr(b ? gfnReadString("u", "e", "d", f, NULL) : gfnIniReadString("u", "e", "d", f));
       }},
      {"read missing key",
       [&](const CString& f, bool b) {
         return fnStr(b ? gfnReadString("s", "none", "d", f, NULL) : gfnIniReadString("s", "none", "d", f));
       }},
  };
  for (const Step& step : kSteps) {
    std::string strTwinResult = step.fnRun(strTwin, false);
    std::string strAwareResult = step.fnRun(strAware, true);
    EXPECT_EQ(strTwinResult, strAwareResult) << step.pszWhat;
    EXPECT_EQ(IniBytes("twin.ini"), IniBytes("aware.ini")) << step.pszWhat;
  }
  // The steps did reach the files.
  EXPECT_NE("<missing>", IniBytes("aware.ini"));
  EXPECT_EQ(0, gfnReadInt("s", "i", 3, strAware, NULL));
  EXPECT_STREQ("text", gfnReadString("s", "t", "d", strAware, NULL));
}

}  // namespace
