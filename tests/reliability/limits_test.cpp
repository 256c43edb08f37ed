// tests/reliability/limits_test.cpp — limits: a store of many values in each
// back end, a journal section past 10,000 lines, an INI file with one huge
// line, 1 MiB names and values in both back ends, and a path of very many
// components. Each completes or fails with its documented result. Quick mode uses smaller sizes; the long mode the
// full ones (1,000,000 values, 64 MiB, 200,000 components). The big cases
// run in a child whose peak resident size is printed as a figure.
#include <gtest/gtest.h>

#include <string>
#ifdef _WIN32
#include <direct.h>
#endif

#include "ChildProcess.h"
#include "Profile.h"
#include "ReliabilitySupport.h"
#include "zoBuildFolders.h"

namespace {

using zotest::Backend;
using zotest::CTestStore;

// A store of args[2] values (back end args[0], folder args[1]) saved, loaded
// again and compared: 0 when the load shows what was saved.
ZO_CHILD_ROLE(ManyValues) {
  const Backend backend = static_cast<Backend>(std::stoi(args[0]));
  const std::string& strDir = args[1];
  std::string strFirst;
  {
    CTestStore store(backend);
    store.SetAutoSave(FALSE);
    store.fnLoad(strDir.c_str(), "big");
    if (!zorel::FillStore(store, 3, std::stoi(args[2]))) return 2;
    if (store.fnSave() != 1) return 3;
    strFirst = store.Snapshot();
  }
  CTestStore again(backend);
  again.SetAutoSave(FALSE);
  again.fnLoad(strDir.c_str(), "big");
  if (again.fnInternalLoad() != 1) return 4;
  return again.Snapshot() == strFirst ? 0 : 5;
}

class LimitsTest : public zorel::CBackendTest {};

TEST_P(LimitsTest, ManyValuesSaveAndLoad) {
  Backend backend = GetParam();
  int nValues = zorel::Trials(20000, 1000000);
  long nRssKb = 0;
  int nCode = zotest::RunChild("ManyValues",
                               {std::to_string(static_cast<int>(backend)), Dir(), std::to_string(nValues)}, &nRssKb);
  EXPECT_EQ(0, nCode);
  zorel::Figure(std::string("peak KiB, ") + std::to_string(nValues) + " values, " + zotest::BackendName(backend),
                nRssKb);
}

TEST_P(LimitsTest, LongNamesAndValues) {
  Backend backend = GetParam();
  CTestStore store(backend);
  store.SetAutoSave(FALSE);
  store.fnLoad(Dir().c_str(), "long");
  // Both back ends read texts of any length whole.
  CString strName(std::string(1 << 20, 'n').c_str()), strValue(std::string(1 << 20, 'v').c_str());
  ASSERT_EQ(1, store.fnSetString(strName, strValue));
  ASSERT_EQ(1, store.fnSave());
  CTestStore again(backend);
  again.SetAutoSave(FALSE);
  again.fnLoad(Dir().c_str(), "long");
  CString str;
  ASSERT_EQ(1, again.fnGetString(strName, str));
  EXPECT_EQ(1 << 20, str.GetLength());
  EXPECT_EQ(std::string(str), std::string(strValue));
}

INSTANTIATE_TEST_SUITE_P(Backends, LimitsTest, testing::Values(Backend::Ini, Backend::Container),
                         zotest::BackendParamName());

TEST(LimitsJournalTest, SectionPastTenThousandLines) {
  zorel::UseUtc();
  zotest::CTempDir dir;
  std::string strDir = dir.Dir();
  const int nLines = 10050;
  {
    CzoTimeBombData journal;
    journal.initTimeBomb(strDir.c_str(), "j", 3600);
    for (int i = 0; i < nLines; i++)
      ASSERT_EQ(i, journal.fnAddBombString(zorel::LineTime(8), ("line " + std::to_string(i)).c_str()));
    journal.fnUpdateData();
  }
  std::string strFile = strDir + "Nj";
  char sz[64];
  GetPrivateProfileStringA("080000", "count", "", sz, sizeof sz, strFile.c_str());
  EXPECT_EQ(nLines, atoi(sz));
  GetPrivateProfileStringA("080000", "10049", "", sz, sizeof sz, strFile.c_str());
  EXPECT_STREQ("line 10049", sz);
  GetPrivateProfileStringA("080000", "9999", "", sz, sizeof sz, strFile.c_str());
  EXPECT_STREQ("line 9999", sz);
}

// The INI file args[0], whose key "huge" has a line longer than any buffer:
// it reads cut to the buffer, the key after it whole, and a write keeps it.
ZO_CHILD_ROLE(HugeLine) {
  const char* pszFile = args[0].c_str();
  char sz[1024];
  if (GetPrivateProfileStringA("a", "huge", "", sz, sizeof sz, pszFile) != 1023) return 2;
  if (GetPrivateProfileStringA("a", "small", "", sz, sizeof sz, pszFile) != 1) return 3;
  if (!WritePrivateProfileStringA("a", "new", "2", pszFile)) return 4;
  return 0;
}

TEST(LimitsIniTest, HugeLineIsKeptAndCutOnRead) {
  zotest::CTempDir dir;
  size_t nHuge = static_cast<size_t>(zorel::Trials(4, 64)) << 20;
  std::string strHuge = "[a]\r\nhuge=" + std::string(nHuge, 'x') + "\r\nsmall=1\r\n";
  zotest::WriteBytes(dir.File("h.ini"), strHuge);
  std::string strFile = dir.File("h.ini");
  long nRssKb = 0;
  EXPECT_EQ(0, zotest::RunChild("HugeLine", {strFile}, &nRssKb));
  EXPECT_EQ("[a]\r\nhuge=" + std::string(nHuge, 'x') + "\r\nsmall=1\r\nnew=2\r\n", zotest::ReadBytes(strFile));
  zorel::Figure("peak KiB, INI file with a line of " + std::to_string(nHuge >> 20) + " MiB", nRssKb);
}

TEST(LimitsPathTest, PathOfVeryManyComponents) {
  zotest::CTempDir dir;
  int nParts = zorel::Trials(20000, 200000);
  std::string strPath = zotest::CTempDir::ToWin(dir.Path());
  for (int i = 0; i < nParts; i++) strPath += "\\d";
  strPath += "\\";
  // Only the folders whose paths the system takes can be made; the builder
  // tries the rest and returns, without a stack frame per folder.
  gfnBuildFolders(strPath.c_str());
  CTestStore store(Backend::Container);
  store.SetAutoSave(FALSE);
  EXPECT_EQ(1, store.fnLoad(strPath.c_str(), "x"));
  EXPECT_EQ(1, store.fnSetInt("a", 1));
  EXPECT_EQ(0, store.fnSave());
  CTestStore ini(Backend::Ini);
  ini.SetAutoSave(FALSE);
  EXPECT_EQ(1, ini.fnLoad(strPath.c_str(), "x"));
  EXPECT_EQ(1, ini.fnSetInt("a", 1));
  EXPECT_EQ(0, ini.fnSave());
#ifdef _WIN32
  // The folders made, removed from the deepest up with the run-time's own
  // call: the removal of the temporary folder loses its way in the chain.
  for (int i = nParts; i > 0; i--) _rmdir(strPath.substr(0, strPath.size() - 2 * (nParts - i) - 1).c_str());
#endif
}

}  // namespace
