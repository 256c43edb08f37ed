// tests/reliability/concurrent_test.cpp — concurrent writers: eight
// processes each save a store of their own to one INI file and to one
// container, and check between their saves that every load succeeds and
// shows one writer's whole store; eight processes journal into one file and
// the same sections, and every line ends up there exactly once, numbered
// without a gap, with each section's "count" equal to its lines.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Profile.h"
#include "ReliabilitySupport.h"

namespace {

using zotest::Backend;
using zotest::CTestStore;

const int kWriters = 8;

// Exit codes of a writer.
enum { WRITER_OK = 0, WRITER_LOAD = 2, WRITER_MIXED = 3, WRITER_SAVE = 4, WRITER_FILL = 5 };

// Writer w's whole store: every value tells w, the lists have lengths of
// their own.
int FillWriter(CzoUndefData& store, int w) {
  if (!store.fnSetInt("who", w) || !store.fnSetInt("twice", 2 * w)) return 0;
  if (!store.fnSetString("text", ("writer " + std::to_string(w)).c_str())) return 0;
  if (!store.fnRemoveIntArray("ids") || !store.fnRemoveStringArray("names")) return 0;
  for (int i = 0; i < 5 + w; i++) {
    if (!store.fnArrayAddInt("ids", w * 1000 + i)) return 0;
    if (!store.fnArrayAddString("names", (std::to_string(w) + "-" + std::to_string(i)).c_str())) return 0;
  }
  return 1;
}

// WRITER_OK when the store is one writer's whole store (or empty: no
// writer has saved yet), WRITER_LOAD when it cannot be read.
int CheckWhole(CTestStore& store) {
  int w = -1;
  if (!store.fnGetInt("who", w)) return store.fnInternalLoad() ? WRITER_OK : WRITER_LOAD;
  int n = 0;
  CString str;
  if (!store.fnGetInt("twice", n) || n != 2 * w) return WRITER_MIXED;
  if (!store.fnGetString("text", str) || std::string(str) != "writer " + std::to_string(w)) return WRITER_MIXED;
  if (store.fnGetSizeOfIntArray("ids") != 5 + w || store.fnGetSizeOfStringArray("names") != 5 + w) return WRITER_MIXED;
  for (int i = 0; i < 5 + w; i++) {
    if (!store.fnGetIntFromArray("ids", i, n) || n != w * 1000 + i) return WRITER_MIXED;
    if (!store.fnGetStringFromArray("names", i, str) || std::string(str) != std::to_string(w) + "-" + std::to_string(i))
      return WRITER_MIXED;
  }
  return WRITER_OK;
}

// Writer args[2] of the store (back end args[0], folder args[1]): args[3]
// rounds of a save of its whole store and a load that must show one
// writer's whole store.
ZO_CHILD_ROLE(StoreWriter) {
  const Backend backend = static_cast<Backend>(std::stoi(args[0]));
  const std::string& strDir = args[1];
  const int w = std::stoi(args[2]), nRounds = std::stoi(args[3]);
  for (int r = 0; r < nRounds; r++) {
    {
      CTestStore store(backend);
      store.SetAutoSave(FALSE);
      store.fnLoad(strDir.c_str(), "shared");
      if (!FillWriter(store, w)) return static_cast<int>(WRITER_FILL);
      if (store.fnSave() != 1) return static_cast<int>(WRITER_SAVE);
    }
    CTestStore reader(backend);
    reader.SetAutoSave(FALSE);
    reader.fnLoad(strDir.c_str(), "shared");
    int nCheck = CheckWhole(reader);
    if (nCheck != WRITER_OK) return nCheck;
  }
  return static_cast<int>(WRITER_OK);
}

class ConcurrentTest : public zorel::CBackendTest {};

TEST_P(ConcurrentTest, EveryLoadShowsOneWritersWholeStore) {
  Backend backend = GetParam();
  int nRounds = zorel::Trials(20, 200);
  std::vector<zotest::CChildProcess> arrWriters(kWriters);
  for (int w = 0; w < kWriters; w++)
    ASSERT_TRUE(arrWriters[w].Start(
        "StoreWriter", {std::to_string(static_cast<int>(backend)), Dir(), std::to_string(w), std::to_string(nRounds)}));
  for (int w = 0; w < kWriters; w++) EXPECT_EQ(WRITER_OK, arrWriters[w].Wait()) << "writer " << w;
  CTestStore store(backend);
  store.SetAutoSave(FALSE);
  store.fnLoad(Dir().c_str(), "shared");
  int w = -1;
  ASSERT_EQ(1, store.fnGetInt("who", w));
  EXPECT_EQ(WRITER_OK, CheckWhole(store));
  zorel::Figure(std::string("concurrent saves, ") + zotest::BackendName(backend), kWriters * nRounds);
}

INSTANTIATE_TEST_SUITE_P(Backends, ConcurrentTest, testing::Values(Backend::Ini, Backend::Container),
                         zotest::BackendParamName());

const int kJournalLines = 5;
const int kJournalHours[] = {10, 11};

// Journal writer args[1] in the folder args[0]: args[2] rounds, each a
// journal that adds kJournalLines lines to each hour and flushes.
ZO_CHILD_ROLE(JournalWriter) {
  zorel::UseUtc();
  const std::string& strDir = args[0];
  const int w = std::stoi(args[1]), nRounds = std::stoi(args[2]);
  for (int r = 0; r < nRounds; r++) {
    CzoTimeBombData journal;
    journal.initTimeBomb(strDir.c_str(), "j", 3600);
    for (int nHour : kJournalHours)
      for (int l = 0; l < kJournalLines; l++) {
        std::string strLine = "w" + std::to_string(w) + " r" + std::to_string(r) + " h" + std::to_string(nHour) + " l" +
                              std::to_string(l);
        if (journal.fnAddBombString(zorel::LineTime(nHour, l), strLine.c_str()) != l) return 1;
      }
    journal.fnUpdateData();
  }
  return 0;
}

TEST(ConcurrentJournalTest, EveryLineOnceAndCountsEqualLines) {
  zorel::UseUtc();
  zotest::CTempDir dir;
  std::string strDir = dir.Dir();
  int nRounds = zorel::Trials(10, 100);
  const int nLines = kJournalLines;
  std::vector<zotest::CChildProcess> arrWriters(kWriters);
  for (int w = 0; w < kWriters; w++)
    ASSERT_TRUE(arrWriters[w].Start("JournalWriter", {strDir, std::to_string(w), std::to_string(nRounds)}));
  for (int w = 0; w < kWriters; w++) EXPECT_EQ(0, arrWriters[w].Wait()) << "journal writer " << w;

  std::string strFile = strDir + "Nj";
  for (int nHour : kJournalHours) {
    char szSection[16], szKey[16], sz[256];
    snprintf(szSection, sizeof szSection, "%02d0000", nHour);
    GetPrivateProfileStringA(szSection, "count", "", sz, sizeof sz, strFile.c_str());
    int nCount = atoi(sz);
    EXPECT_EQ(kWriters * nRounds * nLines, nCount) << szSection;
    std::set<std::string> setSeen;
    for (int i = 0; i < nCount; i++) {
      snprintf(szKey, sizeof szKey, "%04d", i);
      ASSERT_GT(GetPrivateProfileStringA(szSection, szKey, "", sz, sizeof sz, strFile.c_str()), 0u)
          << szSection << " misses " << szKey;
      EXPECT_TRUE(setSeen.insert(sz).second) << szSection << " repeats " << sz;
    }
    snprintf(szKey, sizeof szKey, "%04d", nCount);
    EXPECT_EQ(0u, GetPrivateProfileStringA(szSection, szKey, "", sz, sizeof sz, strFile.c_str()))
        << szSection << " holds a line past its count";
    for (int w = 0; w < kWriters; w++)
      for (int r = 0; r < nRounds; r++)
        for (int l = 0; l < nLines; l++) {
          std::string strLine = "w" + std::to_string(w) + " r" + std::to_string(r) + " h" + std::to_string(nHour) +
                                " l" + std::to_string(l);
          EXPECT_EQ(1u, setSeen.count(strLine)) << szSection << " lost " << strLine;
        }
  }
  zorel::Figure("concurrent journal flushes", kWriters * nRounds);
}

}  // namespace
