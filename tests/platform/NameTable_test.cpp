// tests/platform/NameTable_test.cpp — the open-addressing name table
// against a plain map, under hashes that collide on purpose, and the keyed
// hash of names.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"
#include "AfxException.h"
#include "NameHash.h"
#include "NameTable.h"
#include "TestSeams.h"

namespace {

// A hash of few values, so that long runs form, wrap around the end of
// the table and are shifted back on removal.
struct CFewHashes {
  uint64_t operator()(std::string_view sv) const {
    return sv.empty() ? 5 : (static_cast<unsigned char>(sv[0]) % 3) + 13;
  }
};

typedef CNameTable<CFewHashes, 7> CTable;

// Items are positions in a list of names, names may repeat; the table must
// give the first position of each name, as a scan would.
struct CItems {
  std::vector<std::string> m_arrNames;
  CTable m_table;

  uint32_t fnFind(const std::string& strName) const {
    return m_table.fnFind(m_table.fnHash(strName), [&](uint32_t i) { return m_arrNames[i] == strName; });
  }
  bool fnAdd(const std::string& strName) {
    m_arrNames.push_back(strName);
    const uint32_t iItem = static_cast<uint32_t>(m_arrNames.size() - 1);
    return m_table.fnInsert(iItem, m_table.fnHash(strName), [&](uint32_t i) { return m_arrNames[i] == strName; });
  }
  // The first position of strName that is not removed, by a scan.
  uint32_t fnScan(const std::string& strName, const std::vector<bool>& arrRemoved) const {
    for (size_t i = 0; i < m_arrNames.size(); ++i)
      if (!arrRemoved[i] && m_arrNames[i] == strName) return static_cast<uint32_t>(i);
    return CTable::kNone;
  }
};

TEST(NameTableTest, AgreesWithAScanThroughInsertsAndRemovals) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> name(0, 60), op(0, 9);
  CItems items;
  std::vector<bool> arrRemoved;
  for (int nStep = 0; nStep < 4000; ++nStep) {
    const std::string strName =
        std::string(1, static_cast<char>('a' + name(rng) % 26)) + std::to_string(name(rng) / 26);
    SCOPED_TRACE(testing::Message() << "step " << nStep << " name " << strName);
    const uint32_t iFirst = items.fnScan(strName, arrRemoved);
    if (op(rng) < 6) {
      // An insert goes in only when no live item has the name.
      arrRemoved.push_back(false);
      EXPECT_EQ(items.fnAdd(strName), iFirst == CTable::kNone);
      if (iFirst != CTable::kNone) arrRemoved.back() = true;  // never indexed: a later duplicate
    } else if (iFirst != CTable::kNone) {
      // Removal: the name is gone until it is inserted again.
      size_t iSlot = 0;
      ASSERT_EQ(items.m_table.fnFind(
                    items.m_table.fnHash(strName), [&](uint32_t i) { return items.m_arrNames[i] == strName; }, &iSlot),
                iFirst);
      items.m_table.fnErase(iSlot);
      arrRemoved[iFirst] = true;
    }
    for (const char* psz : {"a0", "b1", "c2", "z0", "m1", strName.c_str()})
      ASSERT_EQ(items.fnFind(psz), items.fnScan(psz, arrRemoved)) << psz;
    size_t nLive = 0;
    for (bool bRemoved : arrRemoved) nLive += bRemoved ? 0 : 1;
    ASSERT_EQ(items.m_table.fnGetCount(), nLive);
  }
  items.m_table.fnClear();
  EXPECT_EQ(items.fnFind("a0"), CTable::kNone);
}

// Items as positions in a list that closes its gaps: taking position k out
// erases its slot and counts the later items down, and every name is still
// found at its position.
TEST(NameTableTest, RenumberingFollowsAListThatClosesItsGaps) {
  std::mt19937 rng(11);
  CItems items;
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(items.fnAdd("n" + std::to_string(i)));
  while (!items.m_arrNames.empty()) {
    const uint32_t k = static_cast<uint32_t>(rng() % items.m_arrNames.size());
    const std::string strName = items.m_arrNames[k];
    size_t iSlot = 0;
    ASSERT_EQ(k, items.m_table.fnFind(
                     items.m_table.fnHash(strName), [&](uint32_t i) { return i == k; }, &iSlot));
    items.m_arrNames.erase(items.m_arrNames.begin() + k);
    items.m_table.fnErase(iSlot);
    items.m_table.fnRenumberAfter(k);
    ASSERT_EQ(CTable::kNone, items.fnFind(strName));
    for (size_t i = 0; i < items.m_arrNames.size(); i += 7) ASSERT_EQ(i, items.fnFind(items.m_arrNames[i]));
    ASSERT_EQ(items.m_arrNames.size(), items.m_table.fnGetCount());
  }
}

// The fill fetches slots ahead and inserts in arrears; it must index what
// one-by-one inserts index, and report a repeated name however far back
// the first one is.
TEST(NameTableTest, FillIndexesAsInsertsDoAndFindsRepeats) {
  for (size_t nCount : {1, 15, 16, 17, 40, 1000}) {
    for (long nRepeatAt : {-1L, 0L, 1L, 15L, 16L, 17L, static_cast<long>(nCount) - 1}) {
      if (nRepeatAt >= static_cast<long>(nCount)) continue;
      SCOPED_TRACE(testing::Message() << "count " << nCount << " repeat at " << nRepeatAt);
      std::vector<std::string> arrNames;
      for (size_t i = 0; i < nCount; ++i) arrNames.push_back("n" + std::to_string(i));
      if (nRepeatAt >= 0) arrNames.push_back(arrNames[static_cast<size_t>(nRepeatAt)]);
      CNameTable<CNameBytesHash, 6> table;
      table.fnReserve(arrNames.size());
      auto fnSame = [&](uint32_t a, uint32_t b) { return arrNames[a] == arrNames[b]; };
      CNameTable<CNameBytesHash, 6>::CFill<decltype(fnSame)> fill(table, fnSame);
      bool bOk = true;
      for (size_t i = 0; i < arrNames.size(); ++i)
        bOk = fill.fnAdd(static_cast<uint32_t>(i), table.fnHash(arrNames[i])) && bOk;
      bOk = fill.fnFinish() && bOk;
      EXPECT_EQ(bOk, nRepeatAt < 0);
      if (!bOk) continue;
      for (size_t i = 0; i < arrNames.size(); ++i)
        EXPECT_EQ(table.fnFind(table.fnHash(arrNames[i]), [&](uint32_t j) { return arrNames[j] == arrNames[i]; }), i);
      EXPECT_EQ(table.fnFind(table.fnHash("absent"), [&](uint32_t j) { return arrNames[j] == "absent"; }), table.kNone);
    }
  }
}

// A probe reads several slots at once where it can; it must still end
// where a walk slot by slot ends: at the first slot from the home slot
// (wrapping at the end) that is free or holds a match, asking about the
// same slots in the same order. Random tables of 16 slots, every home slot,
// slots of the probe's hash (0 among them: a free slot's hash is 0).
TEST(NameTableTest, ProbeEndsWhereASlotBySlotWalkEnds) {
  typedef CNameTable<CFewHashes, 7> CSmall;
  CSmall table;
  table.fnReserve(1);
  ASSERT_EQ(table.fnGetSlots(), 16u);
  std::mt19937 rng(11);
  for (int nCase = 0; nCase < 20000; ++nCase) {
    // Slots in use, one at least free: bit i is slot (i + nTurn) % 16.
    const uint32_t nUsed = static_cast<uint32_t>(rng()) & 0x7FFFu;
    const int nTurn = static_cast<int>(rng() % 16);
    const uint32_t nSameMask = static_cast<uint32_t>(rng()), nYesMask = static_cast<uint32_t>(rng());
    const uint32_t iHome = static_cast<uint32_t>(rng() % 16);
    const uint32_t nHash = (nCase % 7 == 0 && iHome == 0) ? 0 : iHome | (static_cast<uint32_t>(rng()) << 4);
    table.fnEmpty();
    std::vector<uint32_t> arrItemAt(16, CSmall::kNone);
    for (uint32_t i = 0; i < 16; ++i) {
      const uint32_t iSlot = (i + static_cast<uint32_t>(nTurn)) % 16;
      if (!(nUsed >> i & 1)) continue;
      const uint32_t nItem = iSlot * 3 + 1;
      table.fnPlace(iSlot, nItem, (nSameMask >> iSlot & 1) ? nHash : nHash ^ 0x100u);
      arrItemAt[iSlot] = nItem;
    }
    auto fnYes = [&](uint32_t nItem) { return (nYesMask >> ((nItem - 1) / 3) & 1) != 0; };
    std::vector<uint32_t> arrAskedExpected, arrAsked;
    size_t iExpected = iHome;
    for (;; iExpected = (iExpected + 1) % 16) {
      if (arrItemAt[iExpected] == CSmall::kNone) break;
      if (!(nSameMask >> iExpected & 1)) continue;
      arrAskedExpected.push_back(arrItemAt[iExpected]);
      if (fnYes(arrItemAt[iExpected])) break;
    }
    const size_t iSlot = table.fnProbe(nHash, [&](uint32_t nItem) {
      arrAsked.push_back(nItem);
      return fnYes(nItem);
    });
    ASSERT_EQ(iSlot, iExpected) << "case " << nCase;
    ASSERT_EQ(arrAsked, arrAskedExpected) << "case " << nCase;
  }
}

// A growth that cannot get its memory throws the class library's memory
// exception and leaves the table as it was.
TEST(NameTableTest, FailedGrowthLeavesTheTableAsItWas) {
  CItems items;
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(items.fnAdd("k" + std::to_string(i)));
  ASSERT_EQ(items.m_table.fnGetSlots(), 16u);
  zoFailAllocAfter(1);
  BOOL bThrown = FALSE;
  try {
    items.fnAdd("k14");  // past 7/8 of 16 slots
  } catch (CMemoryException* e) {
    e->Delete();
    bThrown = TRUE;
  }
  zoFailAllocAfter(0);
  EXPECT_TRUE(bThrown);
  EXPECT_EQ(items.m_table.fnGetSlots(), 16u);
  EXPECT_EQ(items.m_table.fnGetCount(), 14u);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(items.fnFind("k" + std::to_string(i)), static_cast<uint32_t>(i));
  EXPECT_EQ(items.fnFind("k14"), CTable::kNone);
}

// A new process's hash of "Section.Key", written in hex to the file args[0].
ZO_CHILD_ROLE(WriteHash) {
  FILE* pFile = fopen(args[0].c_str(), "w");
  if (pFile == nullptr) return 1;
  fprintf(pFile, "%llx\n", static_cast<unsigned long long>(CNameBytesHash()(std::string("Section.Key"))));
  return fclose(pFile) == 0 ? 0 : 1;
}

// The key is drawn once per process: the same in one process, another in
// the next, so a name's hash cannot be known before the process runs.
TEST(NameHashTest, KeyIsFixedInAProcessAndNewInTheNext) {
  const unsigned char* pKey = zoNameHashKey();
  EXPECT_EQ(zoNameHashKey(), pKey);
  const std::string strName = "Section.Key";
  const uint64_t nHash = zoHashBytes(pKey, strName.data(), strName.size());
  EXPECT_EQ(CNameBytesHash()(strName), nHash);
  // A fresh process (not a fork, which would share the key): the program
  // started anew, with its own copy of the platform.
  zotest::CTempDir dir;
  const std::string strFile = dir.File("hash.txt");
  zotest::CChildProcess child;
  ASSERT_TRUE(child.Start("WriteHash", {strFile}, true));
  ASSERT_EQ(0, child.Wait());
  const std::string strOut = zotest::ReadBytes(strFile);
  ASSERT_FALSE(strOut.empty() || strOut == "<missing>") << strOut;
  const uint64_t nChild = std::stoull(strOut, NULL, 16);
  EXPECT_NE(nChild, nHash);  // equal by chance once in 2^64 runs
}

}  // namespace
