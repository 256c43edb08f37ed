// tests/tools/zoundata_check_test.cpp — check names what the store would
// misread, and compact drops what removed entries left, keeping the rest.
#include "ToolTestSupport.h"
#include <zoUnData/zoUnData.h>

namespace {

// A container made entry by entry through the storage library.
void fnMakeContainer(const std::string& strPath, const std::vector<std::pair<std::string, std::string>>& arrEntries) {
  // Going round the tool makes it possible to store values of the wrong size and foreign entries.
  // An entry's name is the section and the key run together: key "i_c" of section "m" is "mi_c",
  // and key "n0" of section "i_v" is "i_vn0".
  ISSFile* pFile = NULL;
  ASSERT_GE(ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile), 0);
  for (const auto& entry : arrEntries) {
    ASSERT_TRUE(pFile->Create(entry.first.c_str()));
    // The value goes in with its length, so NUL bytes survive, as in the four zero bytes of
    // fnInt(0).
    ASSERT_TRUE(pFile->Write(entry.first.c_str(), entry.second.data(), static_cast<DWORD>(entry.second.size())));
  }
  // The entries are committed before the file object is released; pFile must not be used after
  // that.
  ASSERT_TRUE(pFile->Commit());
  pFile->Release();
}

// An int as the container stores it.
std::string fnInt(int n) {
  // The value is split as unsigned, lowest byte first, which keeps the shifts well defined for
  // negative numbers: 1 becomes 01 00 00 00 and -2 becomes FE FF FF FF.
  const unsigned int u = static_cast<unsigned int>(n);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
}

TEST_F(ZoundataTest, CheckNamesWhatTheStoreWouldMisread) {
  // Section [m] holds the number of ints, strings, int lists and string lists. The four counts are
  // present in each case, so the tool takes the file for a store and goes on to look at its
  // entries.
  const std::string strCounts = "[m]\ni_c=%I\ns_c=0\nia_c=%L\nsa_c=0\n";
  // The counts are passed as text, not as numbers, so that a case can also put in something like
  // "x". fnIni("1", "0", "") gives i_c=1 and ia_c=0, with the other two counts at 0.
  auto fnIni = [&](const std::string& strInts, const std::string& strLists, const std::string& strBody) {
    std::string str = strCounts;
    str.replace(str.find("%I"), 2, strInts);
    str.replace(str.find("%L"), 2, strLists);
    return str + strBody;
  };
  // These files still load, but with a different meaning than their text suggests: "12abc" is read
  // as 12, and of two ints named "a" a lookup finds the first. An entry is spread over numbered
  // keys, n0 for the name and v0 for the value; a list has c0 for its element count and iv_l_0 for
  // element 0 of "l".
  const struct {
    const char* pszFile;
    std::string strData;
    const char* pszFinding;
  } aCases[] = {
      {"text.ini", fnIni("1", "0", "[i_v]\nn0=a\nv0=12abc\n"),
       "int entry at position 0: the key \"v0\" of section \"i_v\": its text \"12abc\" is not a 32-bit int (the store "
       "reads 12)"},
      {"twice.ini", fnIni("2", "0", "[i_v]\nn0=a\nv0=1\nn1=a\nv1=2\n"),
       "int entry at position 1 (\"a\") has the name of the one at position 0, which is all the store finds"},
      {"negative.ini", fnIni("-3", "0", ""), "the count \"i_c\" of section \"m\" is -3 (the store reads no entries)"},
      {"elements.ini", fnIni("0", "1", "[ia_v]\nn0=l\nc0=-2\n"),
       "int list at position 0 (\"l\"): its element count is -2"},
      {"element.ini", fnIni("0", "1", "[ia_v]\nn0=l\nc0=1\niv_l_0=seven\n"),
       "int list at position 0 (\"l\"), element 0: the key \"iv_l_0\" of section \"ia_v\": its text \"seven\" is not"},
  };
  for (const auto& c : aCases) {
    zotest::WriteBytes(fnPath(c.pszFile), c.strData);
    SRun run = fnRun({"check", c.pszFile});
    // Status 1 means that the file loads but has findings; a file that does not load gives 3
    // further down.
    EXPECT_EQ(run.nStatus, 1) << c.pszFile << "\n" << run.strErr;
    // Findings go to standard error, and the summary that a sound store gets on standard output is
    // left out.
    EXPECT_EQ(run.strOut, "") << c.pszFile;
    EXPECT_NE(run.strErr.find(c.pszFinding), std::string::npos) << c.pszFile << "\n" << run.strErr;
    EXPECT_NE(run.strErr.find("zoundata: " + std::string(c.pszFile) + ": loads, but "), std::string::npos)
        << run.strErr;
  }
  // A container's int that is not 4 bytes.
  fnMakeContainer(fnPath("short.dat"), {{"mi_c", fnInt(1)},
                                        {"ms_c", fnInt(0)},
                                        {"mia_c", fnInt(0)},
                                        {"msa_c", fnInt(0)},
                                        {"i_vn0", "a"},
                                        {"i_vv0", "\x01\x02"}});
  SRun run = fnRun({"check", "short.dat"});
  EXPECT_EQ(run.nStatus, 1);
  // The finding names section and key separately, the way an INI file has them, although the
  // container holds the one name "i_vv0".
  EXPECT_NE(run.strErr.find("the key \"v0\" of section \"i_v\": it is 2 bytes, not 4 (the store reads 0)"),
            std::string::npos)
      << run.strErr;

  // A count that is there but is no count, and an INI value holding a NUL
  // byte: the store does not load such a file, and check names the key. (A
  // file holding a NUL byte looks binary to the tool: it is read as INI
  // when told to.)
  fnMakeContainer(fnPath("count.dat"), {{"mi_c", std::string(1, '\x01')},
                                        {"ms_c", fnInt(1)},
                                        {"mia_c", fnInt(0)},
                                        {"msa_c", fnInt(0)},
                                        {"s_vn0", "a"},
                                        {"s_vv0", "b"}});
  // The element count is eight zero bytes. Its value would be harmless, so the finding rests on
  // the size alone.
  fnMakeContainer(fnPath("elements.dat"), {{"mi_c", fnInt(0)},
                                           {"ms_c", fnInt(0)},
                                           {"mia_c", fnInt(1)},
                                           {"msa_c", fnInt(0)},
                                           {"ia_vn0", "l"},
                                           {"ia_vc0", std::string(8, '\0')},
                                           {"ia_viv_l_0", fnInt(7)}});
  zotest::WriteBytes(fnPath("count.ini"), fnIni("x", "0", ""));
  // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1, which matches the one element present,
  // so a reader that wraps around would accept this file without a word.
  zotest::WriteBytes(fnPath("overflow.ini"), fnIni("0", "1", "[ia_v]\nn0=l\nc0=4294967297\niv_l_0=1\n"));
  zotest::WriteBytes(fnPath("zero-byte.ini"), fnIni("1", "0", std::string("[i_v]\nn0=a\0b\nv0=1\n", 16)));
  // The back end is named in each case, so the tool does not have to work it out from contents
  // that are damaged on purpose.
  const struct {
    const char* pszFile;
    const char* pszBackEnd;
    const char* pszFinding;
  } aDamaged[] = {
      {"count.dat", "--container",
       "damaged: the count \"i_c\" of section \"m\": it is 1 bytes, not 4, which is no count (the store does not "
       "load the file)"},
      {"elements.dat", "--container",
       "damaged: int list at position 0: its element count, the key \"c0\" of section \"ia_v\": it is 8 bytes, not 4"},
      {"count.ini", "--ini",
       "damaged: the count \"i_c\" of section \"m\": its text \"x\" is not a 32-bit int, which is no count"},
      {"overflow.ini", "--ini",
       "the key \"c0\" of section \"ia_v\": its text \"4294967297\" is not a 32-bit int, which is no count"},
      {"zero-byte.ini", "--ini", "damaged: the value of the key \"n0\" of section \"i_v\" holds a NUL byte"},
  };
  for (const auto& c : aDamaged) {
    // Taken before either command runs, so the comparison at the end covers check as well as the
    // refused set.
    const std::string strBefore = zotest::ReadBytes(fnPath(c.pszFile));
    run = fnRun({"check", c.pszFile, c.pszBackEnd});
    EXPECT_EQ(run.nStatus, 3) << c.pszFile << "\n" << run.strErr;
    EXPECT_NE(run.strErr.find(c.pszFinding), std::string::npos) << c.pszFile << "\n" << run.strErr;
    // A change is refused the same way, and the file stays as it was.
    run = fnRun({"set", c.pszFile, "int", "probe", "1", c.pszBackEnd});
    EXPECT_EQ(run.nStatus, 3) << c.pszFile << "\n" << run.strErr;
    EXPECT_NE(run.strErr.find(c.pszFinding), std::string::npos) << c.pszFile << "\n" << run.strErr;
    EXPECT_EQ(zotest::ReadBytes(fnPath(c.pszFile)), strBefore) << c.pszFile;
  }

  // Text without the store's counts is no store; an empty file is an empty one.
  zotest::WriteBytes(fnPath("plain.txt"), "hello\nworld\n");
  run = fnRun({"check", "plain.txt"});
  EXPECT_EQ(run.nStatus, 3);
  EXPECT_EQ(run.strErr,
            "zoundata: plain.txt: not a store: an INI file whose section [m] holds none of the store's four counts\n");
  zotest::WriteBytes(fnPath("empty.ini"), "");
  // Only the start of the summary is compared: the back end, the size and the first count.
  EXPECT_EQ(fnOk({"check", "empty.ini"}).rfind("empty.ini: loads as an INI file (0 bytes): 0 int entries", 0), 0u);
}

// Removed values and churned lists: check reports what is left of them and
// compact drops it, keeping what belongs to others.
class ZoundataCompactTest : public ZoundataTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ZoundataCompactTest, RemovedValuesLeaveNoTraceAfterCompact) {
  // Here the parameter is a whole file name, and its extension decides which of the checks at the
  // end apply.
  const std::string strFile = GetParam();
  const bool bIni = strFile.find(".ini") != std::string::npos;
  // The INI file starts out with a comment and a section that belong to someone else, with CRLF
  // line ends. They have to come through the sets, removes and the compact byte for byte.
  if (bIni) zotest::WriteBytes(fnPath(strFile), "; kept by hand\r\n[host]\r\nmine=1\r\n");
  // "user" is stored after "password", so removing the latter later on must not lose the entry
  // that follows it.
  fnOk({"set", strFile, "string", "password", "hunter2", "user", "ann"});
  fnOk({"set", strFile, "int", "keep", "1"});
  // Each round builds a list of three elements and removes it, to give the file leftovers under a
  // name that is then used again for the list holding "last".
  for (int nRound = 0; nRound < 20; nRound++) {
    for (const char* psz : {"a", "b", "c"}) fnOk({"add", strFile, "string-list", "L", psz});
    fnOk({"remove", strFile, "string-list", "L"});
  }
  fnOk({"add", strFile, "string-list", "L", "last"});
  fnOk({"remove", strFile, "string", "password"});
  // The file's size is expected to change, so fnEntriesJson takes the size out and the two dumps
  // can be compared as text.
  const std::string strEntries = fnEntriesJson(fnOk({"dump", strFile, "--json"}));

  const std::string strReport = fnOk({"compact", strFile});
  EXPECT_NE(strReport.find(strFile + ": "), std::string::npos) << strReport;
  // Looks at the raw bytes, because a dump would not show a value that is still in the file but no
  // longer in use.
  EXPECT_EQ(zotest::ReadBytes(fnPath(strFile)).find("hunter2"), std::string::npos);
  EXPECT_EQ(fnEntriesJson(fnOk({"dump", strFile, "--json"})), strEntries);
  EXPECT_EQ(fnOk({"check", strFile}).find("stale"), std::string::npos);
  // A second compact finds nothing to do and says so, which also shows that the first one was
  // complete.
  EXPECT_EQ(fnOk({"compact", strFile}), strFile + ": nothing stale; unchanged\n");
  if (bIni) {
    EXPECT_EQ(zotest::ReadBytes(fnPath(strFile)).rfind("; kept by hand\r\n[host]\r\nmine=1\r\n", 0), 0u);
  } else {
    // As small as a new file with the same entries.
    fnOk({"import", "fresh.dat", "-"}, fnOk({"dump", strFile, "--json"}));
    // The new container is imported from the dump of the compacted one, so equal sizes mean that
    // no unused bytes are left.
    EXPECT_EQ(std::filesystem::file_size(fnPath(strFile)), std::filesystem::file_size(fnPath("fresh.dat")));
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ZoundataCompactTest, ::testing::Values("churn.dat", "churn.ini"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Cuts off "churn.", six characters, which leaves "dat" or "ini". A dot
                           // is not allowed in a test name, and a parameter with a stem of another
                           // length would need another offset here.
                           return std::string(info.param).substr(6);
                         });

TEST_F(ZoundataTest, CompactKeepsEntriesOfOthers) {
  fnMakeContainer(fnPath("mixed.dat"), {{"host-entry", "theirs"},
                                        {"mi_c", fnInt(1)},
                                        {"ms_c", fnInt(0)},
                                        {"mia_c", fnInt(0)},
                                        {"msa_c", fnInt(0)},
                                        {"i_vn0", "a"},
                                        {"i_vv0", fnInt(5)},
                                        {"i_vn1", "gone"},
                                        {"i_vv1", fnInt(6)},
                                        {"i_vnote", "not the store's"}});
  const std::string strCheck = fnOk({"check", "mixed.dat"});
  // The int count is 1, so position 0 is in use, while n1 and v1 lie beyond it and count as stale.
  EXPECT_NE(strCheck.find(
                "stale: 2 entries that no entry uses, 34 bytes (zoundata compact drops them): i_v/\"n1\", i_v/\"v1\""),
            std::string::npos)
      << strCheck;
  // The names and values dropped are "i_vn1" with "gone" and "i_vv1" with 4 bytes, 18 bytes
  // together; the other 16 are what the container itself spends on two entries. 209 - 34 = 175.
  EXPECT_EQ(fnOk({"compact", "mixed.dat"}), "mixed.dat: 2 stale entries dropped (34 bytes); 209 -> 175 bytes\n");
  ISSFile* pFile = NULL;
  // The storage library is asked directly, since the foreign entries are not part of what the tool
  // prints as the store's contents.
  ASSERT_GE(ssFileOpen(fnPath("mixed.dat").c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile), 0);
  EXPECT_TRUE(pFile->Exists("host-entry"));
  // This name begins with "i_vn" just like the stale "i_vn1", but no position number follows, so
  // matching on the prefix alone would drop an entry that is not the store's.
  EXPECT_TRUE(pFile->Exists("i_vnote"));
  EXPECT_FALSE(pFile->Exists("i_vn1"));
  EXPECT_FALSE(pFile->Exists("i_vv1"));
  pFile->Release();
  EXPECT_EQ(fnOk({"get", "mixed.dat", "int", "a"}), "5\n");
}

}  // namespace
