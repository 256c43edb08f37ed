// tests/ssfile/zoSSFile_test.cpp — the storage library through ssFileOpen and
// ISSFile: round trips, arguments, foreign and damaged files, transactions.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <xxhash.h>

#include "Compiler.h"
#include "ChildProcess.h"
#include "Portable.h"
#include "AfxException.h"
#include "FileBytes.h"
#include "FileService.h"
#include "PlatformFaults.h"
#include "SSContainer.h"
#include "TestSeams.h"
#include "TempDir.h"
#include "zoSSFile.h"

#ifdef ZO_SSFILE_WIDE_CHECKSUM
extern "C" {
uint64_t gfnSSChecksumAvx2(const char* p, size_t n);
uint64_t gfnSSChecksumAvx512(const char* p, size_t n);
}
#endif

// Every operator new of the process, the library's included, can be made to
// fail: when the countdown goes from 1 to 0, that allocation throws.
static std::atomic<long> g_nNewCountdown(0);

void* operator new(size_t nSize) {
  if (g_nNewCountdown.load() > 0 && g_nNewCountdown.fetch_sub(1) == 1) throw std::bad_alloc();
  void* p = malloc(nSize != 0 ? nSize : 1);
  if (p == NULL) throw std::bad_alloc();
  return p;
}
// Not inlined, so that the compiler never pairs a free() with a new.
ZO_NOINLINE void operator delete(void* p) noexcept { free(p); }
ZO_NOINLINE void operator delete(void* p, size_t) noexcept { free(p); }

namespace {

struct CReleaser {
  void operator()(ISSFile* pFile) const {
    if (pFile != NULL) pFile->Release();
  }
};
typedef std::unique_ptr<ISSFile, CReleaser> CFilePtr;
typedef std::vector<std::pair<std::string, std::string>> CEntries;

void gfnPut32(std::string& str, uint32_t n) {
  for (int i = 0; i < 4; i++) str.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

// An image built by hand, with a correct checksum over whatever it holds.
std::string gfnImage(uint32_t nVersion, uint32_t nCount, const std::string& strBody) {
  std::string str("ZOSSFILE", 8);
  gfnPut32(str, nVersion);
  gfnPut32(str, nCount);
  str += strBody;
  uint64_t nHash = XXH3_64bits(str.data(), str.size());
  gfnPut32(str, static_cast<uint32_t>(nHash & 0xFFFFFFFFu));
  gfnPut32(str, static_cast<uint32_t>(nHash >> 32));
  return str;
}

std::string gfnEntry(const std::string& strName, const std::string& strData) {
  std::string str;
  gfnPut32(str, static_cast<uint32_t>(strName.size()));
  str += strName;
  gfnPut32(str, static_cast<uint32_t>(strData.size()));
  str += strData;
  return str;
}

// The entry's bytes, read as the library reads them; "<missing>" when the
// size query or the read fails.
std::string gfnReadEntry(ISSFile* pFile, const std::string& strName) {
  DWORD dwSize = 0;
  if (!pFile->GetSize(strName.c_str(), &dwSize)) return "<missing>";
  std::string str(dwSize, '\0');
  if (!pFile->Read(strName.c_str(), &str[0], dwSize, 0)) return "<missing>";
  return str;
}

class SSFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_strPath = m_strDir + "/data.zoss";
    zoResetSysFaults();
    m_nOldWait = zoSetFileLockWait(2000);
  }

  void TearDown() override {
    zoResetSysFaults();
    zoSetFileLockWait(m_nOldWait);
  }

  CFilePtr fnOpen(int nMode, int* pnResult = NULL) {
    ISSFile* pFile = NULL;
    int nResult = ssFileOpen(m_strPath.c_str(), SSFILE_ACCESS, 0, nMode, &pFile);
    if (pnResult != NULL) *pnResult = nResult;
    EXPECT_EQ(nResult < 0, pFile == NULL) << nResult;
    return CFilePtr(pFile);
  }

  int fnOpenResult(int nMode) {
    int nResult = 0;
    fnOpen(nMode, &nResult);
    return nResult;
  }

  // Writes these entries (creating those that are missing) and commits.
  void fnSave(const CEntries& entries) {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile);
    for (const auto& entry : entries) {
      if (!pFile->Exists(entry.first.c_str())) {
        ASSERT_TRUE(pFile->Create(entry.first.c_str()));
      }
      ASSERT_TRUE(pFile->Write(entry.first.c_str(), entry.second.data(), static_cast<DWORD>(entry.second.size())));
    }
    ASSERT_TRUE(pFile->Commit());
  }

  // Every entry reads back with exactly its bytes in a read open.
  void fnExpectEntries(const CEntries& entries) {
    CFilePtr pFile = fnOpen(SSFILE_MODE_READ);
    ASSERT_TRUE(pFile);
    for (const auto& entry : entries) {
      EXPECT_TRUE(pFile->Exists(entry.first.c_str())) << entry.first;
      EXPECT_EQ(gfnReadEntry(pFile.get(), entry.first), entry.second) << entry.first;
    }
  }

  std::vector<std::string> fnFolderNames() const { return m_dir.Names(); }

  zotest::CTempDir m_dir;                     // a fresh folder for each test, removed after it
  const std::string m_strDir = m_dir.Path();  // its path
  std::string m_strPath;                      // the container's path in it
  int m_nOldWait = 0;                         // the lock wait before the test
};

// --- Round trips ----------------------------------------------------------

TEST_F(SSFileTest, RoundTripsEntriesExactly) {
  std::string strMiB(1 << 20, '\0');
  for (size_t i = 0; i < strMiB.size(); i++) strMiB[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  const CEntries entries = {
      {"empty", ""},
      {"zeros", std::string("\0a\0\0b\0", 6)},
      {"int", std::string("\xFF\xFF\xFF\xFF", 4)},
      {"", "an empty name is a name too"},
      {"\xE3\x81\x82/\\=[x]", "high bytes and separators in a name"},
      {"mib", strMiB},
  };
  fnSave(entries);
  fnExpectEntries(entries);
}

TEST_F(SSFileTest, RoundTripsManySmallEntries) {
  const int nCount = 100000;
  {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile);
    for (int i = 0; i < nCount; i++) {
      std::string strName = "i_v" + std::to_string(i);
      ASSERT_FALSE(pFile->Exists(strName.c_str()));
      ASSERT_TRUE(pFile->Create(strName.c_str()));
      ASSERT_TRUE(pFile->Write(strName.c_str(), &i, sizeof i));
    }
    ASSERT_TRUE(pFile->Commit());
  }
  CFilePtr pFile = fnOpen(SSFILE_MODE_READ);
  ASSERT_TRUE(pFile);
  for (int i = 0; i < nCount; i++) {
    std::string strName = "i_v" + std::to_string(i);
    int nValue = -1;
    DWORD dwSize = 0;
    ASSERT_TRUE(pFile->GetSize(strName.c_str(), &dwSize)) << strName;
    ASSERT_EQ(dwSize, 4u) << strName;
    ASSERT_TRUE(pFile->Read(strName.c_str(), &nValue, 4, 0)) << strName;
    ASSERT_EQ(nValue, i);
  }
  EXPECT_FALSE(pFile->Exists("i_v100000"));
}

// The container remembers the entry it found last. A caller that builds each
// name in one reused buffer (as the store's access layer does) hands the
// same address with the same length for different names; each must still
// find its own entry, in both open modes, for names of every length around
// the short-name hash's limits.
TEST_F(SSFileTest, NamesInOneReusedBufferFindTheirOwnEntries) {
  char achName[64];
  auto fnName = [&achName](size_t nLength, char chLast) -> const char* {
    memset(achName, 'n', nLength);
    if (nLength > 0) achName[nLength - 1] = chLast;
    achName[nLength] = '\0';
    return achName;
  };
  {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile);
    for (size_t n = 1; n <= 40; n++) {
      for (char ch : {'a', 'b'}) {
        ASSERT_FALSE(pFile->Exists(fnName(n, ch))) << n << ch;
        ASSERT_TRUE(pFile->Create(fnName(n, ch))) << n << ch;
        std::string strValue = std::to_string(n) + ch;
        ASSERT_TRUE(pFile->Write(fnName(n, ch), strValue.data(), static_cast<DWORD>(strValue.size())));
      }
    }
    // The same bytes again keep the entry as it is; other bytes replace it.
    ASSERT_TRUE(pFile->Write(fnName(3, 'a'), "3a", 2));
    ASSERT_TRUE(pFile->Write(fnName(3, 'b'), "new", 3));
    ASSERT_TRUE(pFile->Commit());
  }
  CFilePtr pFile = fnOpen(SSFILE_MODE_READ);
  ASSERT_TRUE(pFile);
  for (size_t n = 1; n <= 40; n++) {
    for (char ch : {'a', 'b'}) {
      std::string strExpected = (n == 3 && ch == 'b') ? "new" : std::to_string(n) + ch;
      DWORD dwSize = 0;
      ASSERT_TRUE(pFile->Exists(fnName(n, ch))) << n << ch;
      ASSERT_TRUE(pFile->GetSize(fnName(n, ch), &dwSize)) << n << ch;
      std::string strValue(dwSize, '\0');
      ASSERT_TRUE(pFile->Read(fnName(n, ch), &strValue[0], dwSize, 0)) << n << ch;
      EXPECT_EQ(strValue, strExpected) << n << ch;
    }
    EXPECT_FALSE(pFile->Exists(fnName(n, 'c'))) << n;
  }
}

// Names of every length up to 40 that differ from their neighbours in one
// byte, at every place: each look-up, in file order (which compares with
// the entry found before) and backwards (through the index), finds its own
// entry, and a name one byte off finds none.
TEST_F(SSFileTest, NamesOneByteApartFindTheirOwnEntries) {
  CEntries entries;
  for (size_t n = 1; n <= 40; n++) {
    for (size_t i = 0; i < n; i++) {
      std::string strName(n, '-');
      strName[i] = static_cast<char>('a' + i % 26);
      entries.push_back({strName, std::to_string(n) + "/" + std::to_string(i)});
    }
  }
  fnSave(entries);
  fnExpectEntries(entries);
  CFilePtr pFile = fnOpen(SSFILE_MODE_READ);
  ASSERT_TRUE(pFile);
  for (size_t k = entries.size(); k-- > 0;) {
    EXPECT_EQ(gfnReadEntry(pFile.get(), entries[k].first), entries[k].second) << entries[k].first;
    std::string strOff = entries[k].first;
    strOff[strOff.size() / 2] = 'Z';  // no name holds a capital
    EXPECT_FALSE(pFile->Exists(strOff.c_str())) << strOff;
  }
}

// The image of a small container, byte for byte: the example of the format's
// documentation. Entries stay in creation order.
TEST_F(SSFileTest, WritesTheDocumentedImage) {
  fnSave({{"answer", std::string("\x2A\0\0\0", 4)}, {"greeting", "hello"}, {"empty", ""}});
  static const unsigned char s_abExpected[] = {
      0x5a, 0x4f, 0x53, 0x53, 0x46, 0x49, 0x4c, 0x45, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00,
      0x00, 0x61, 0x6e, 0x73, 0x77, 0x65, 0x72, 0x04, 0x00, 0x00, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
      0x67, 0x72, 0x65, 0x65, 0x74, 0x69, 0x6e, 0x67, 0x05, 0x00, 0x00, 0x00, 0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x05, 0x00,
      0x00, 0x00, 0x65, 0x6d, 0x70, 0x74, 0x79, 0x00, 0x00, 0x00, 0x00, 0x0f, 0x4e, 0xd4, 0xb4, 0x4a, 0x2f, 0xbd, 0xd5};
  EXPECT_EQ(zotest::ReadBytes(m_strPath),
            std::string(reinterpret_cast<const char*>(s_abExpected), sizeof s_abExpected));
}

// The checksum is XXH3-64 in whichever form the processor gets: the
// container's own choice and each vector form this processor can run give
// the value of the portable form, on the lengths where XXH3 changes its
// method (up to 16, 128 and 240 bytes, then stripes and blocks) and on
// an image of a megabyte.
TEST(SSChecksumTest, EveryFormGivesXXH3) {
  std::string strBytes(1 << 20, '\0');
  for (size_t i = 0; i < strBytes.size(); i++) strBytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  const size_t anLengths[] = {0, 1, 3, 4, 8, 9, 16, 17, 128, 129, 240, 241, 1024, 1025, 64 * 16 + 7, 1 << 20};
  struct SForm {
    const char* pszName;
    uint64_t (*pfn)(const char*, size_t);
    bool bRuns;
  };
  std::vector<SForm> arrForms = {{"the container's", zossfile::gfnChecksum, true}};
#ifdef ZO_SSFILE_WIDE_CHECKSUM
  arrForms.push_back({"AVX2", gfnSSChecksumAvx2, zoCpuHasAvx2() != 0});
  arrForms.push_back({"AVX-512", gfnSSChecksumAvx512, zoCpuHasAvx512F() != 0});
#endif
  for (const SForm& form : arrForms) {
    if (!form.bRuns) continue;
    for (size_t nLength : anLengths) {
      EXPECT_EQ(form.pfn(strBytes.data(), nLength), XXH3_64bits(strBytes.data(), nLength))
          << form.pszName << " form, " << nLength << " bytes";
    }
  }
}

TEST_F(SSFileTest, EmptyContainerRoundTrips) {
  {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile);
    ASSERT_TRUE(pFile->Commit());
  }
  EXPECT_EQ(zotest::ReadBytes(m_strPath).size(), 24u);
  CFilePtr pFile = fnOpen(SSFILE_MODE_READ);
  ASSERT_TRUE(pFile);
  EXPECT_FALSE(pFile->Exists(""));
}

// --- Operations -----------------------------------------------------------

TEST_F(SSFileTest, MissingNamesFailAndLeaveTheOutArgument) {
  fnSave({{"present", "abc"}});
  for (int nMode : {SSFILE_MODE_READ, SSFILE_MODE_WRITE}) {
    CFilePtr pFile = fnOpen(nMode);
    ASSERT_TRUE(pFile) << nMode;
    DWORD dwSize = 77;
    char szBuffer[4] = "xyz";
    EXPECT_FALSE(pFile->Exists("presen")) << nMode;
    EXPECT_FALSE(pFile->Exists("present!")) << nMode;
    EXPECT_FALSE(pFile->GetSize("missing", &dwSize)) << nMode;
    EXPECT_EQ(dwSize, 77u) << nMode;
    EXPECT_FALSE(pFile->Read("missing", szBuffer, 0, 0)) << nMode;
    EXPECT_STREQ(szBuffer, "xyz") << nMode;
    EXPECT_FALSE(pFile->Write("missing", "a", 1)) << nMode;
    EXPECT_FALSE(pFile->Exists(NULL)) << nMode;
    EXPECT_FALSE(pFile->GetSize(NULL, &dwSize)) << nMode;
    EXPECT_FALSE(pFile->GetSize("present", NULL)) << nMode;
    EXPECT_FALSE(pFile->Read(NULL, szBuffer, 1, 0)) << nMode;
    EXPECT_FALSE(pFile->Create(NULL)) << nMode;
    EXPECT_FALSE(pFile->Write(NULL, "a", 1)) << nMode;
  }
}

TEST_F(SSFileTest, ReadTakesCountBytesFromTheOffset) {
  fnSave({{"e", "0123456789"}});
  CFilePtr pFile = fnOpen(SSFILE_MODE_READ);
  ASSERT_TRUE(pFile);
  struct {
    DWORD dwCount, dwOffset;
    const char* pszExpected;  // NULL: the read fails
  } s_cases[] = {
      {10, 0, "0123456789"},  {3, 0, "012"}, {3, 7, "789"}, {0, 10, ""},   {0, 0, ""},
      {11, 0, NULL},          {1, 10, NULL}, {4, 7, NULL},  {0, 11, NULL}, {2, 0xFFFFFFFFu, NULL},
      {0xFFFFFFFFu, 1, NULL},
  };
  for (const auto& c : s_cases) {
    std::string strBuffer(16, '#');
    int nResult = pFile->Read("e", &strBuffer[0], c.dwCount, c.dwOffset);
    if (c.pszExpected == NULL) {
      EXPECT_FALSE(nResult) << c.dwCount << "@" << c.dwOffset;
      EXPECT_EQ(strBuffer, std::string(16, '#')) << c.dwCount << "@" << c.dwOffset;
    } else {
      EXPECT_TRUE(nResult) << c.dwCount << "@" << c.dwOffset;
      EXPECT_EQ(strBuffer.substr(0, c.dwCount), c.pszExpected) << c.dwCount << "@" << c.dwOffset;
      EXPECT_EQ(strBuffer.substr(c.dwCount), std::string(16 - c.dwCount, '#'));
    }
  }
}

TEST_F(SSFileTest, CreateRefusesAnExistingName) {
  CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
  ASSERT_TRUE(pFile);
  ASSERT_TRUE(pFile->Create("a"));
  ASSERT_TRUE(pFile->Write("a", "kept", 4));
  EXPECT_FALSE(pFile->Create("a"));
  EXPECT_EQ(gfnReadEntry(pFile.get(), "a"), "kept");
  ASSERT_TRUE(pFile->Commit());
  pFile.reset();
  pFile = fnOpen(SSFILE_MODE_WRITE);
  ASSERT_TRUE(pFile);
  EXPECT_FALSE(pFile->Create("a"));  // also when it came from the file
  EXPECT_TRUE(pFile->Create("b"));
}

TEST_F(SSFileTest, WriteReplacesTheWholeEntry) {
  fnSave({{"a", "a long first value"}, {"b", "b"}});
  CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
  ASSERT_TRUE(pFile);
  for (const char* psz : {"short", "", "a value longer than every one before it", "x"}) {
    ASSERT_TRUE(pFile->Write("a", psz, static_cast<DWORD>(strlen(psz))));
    EXPECT_EQ(gfnReadEntry(pFile.get(), "a"), psz);
  }
  EXPECT_TRUE(pFile->Write("b", NULL, 0));
  EXPECT_FALSE(pFile->Write("b", NULL, 1));
  ASSERT_TRUE(pFile->Commit());
  ASSERT_TRUE(pFile->Write("b", "second commit", 13));
  ASSERT_TRUE(pFile->Commit());
  pFile.reset();
  fnExpectEntries({{"a", "x"}, {"b", "second commit"}});
}

// Entries made in one open keep their own bytes through every rewrite: the
// newest one growing, shrinking, outgrowing the room left beside it, and an
// older one rewritten after a newer one was made.
TEST_F(SSFileTest, NewEntriesKeepTheirBytesThroughRewrites) {
  CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
  ASSERT_TRUE(pFile);
  std::map<std::string, std::string> mapExpected;
  const std::string strHuge(70000, 'h');  // more than an arena block
  const struct {
    const char* pszName;
    std::string strValue;
  } arrWrites[] = {
      {"a", "first"},
      {"a", "first, grown"},
      {"a", ""},
      {"b", "bb"},
      {"a", "a after b"},
      {"b", std::string(20000, 'b')},
      {"b", "short again"},
      {"c", strHuge},
      {"b", "b after c"},
      {"d", "dd"},
      {"d", std::string(60000, 'd')},
      {"e", "e"},
      {"d", "d"},
  };
  for (const auto& write : arrWrites) {
    SCOPED_TRACE(std::string(write.pszName) + " <- " + std::to_string(write.strValue.size()) + " bytes");
    if (!pFile->Exists(write.pszName)) {
      ASSERT_TRUE(pFile->Create(write.pszName));
    }
    ASSERT_TRUE(pFile->Write(write.pszName, write.strValue.data(), static_cast<DWORD>(write.strValue.size())));
    mapExpected[write.pszName] = write.strValue;
    for (const auto& entry : mapExpected)
      EXPECT_EQ(gfnReadEntry(pFile.get(), entry.first), entry.second) << entry.first;
  }
  ASSERT_TRUE(pFile->Commit());
  pFile.reset();
  fnExpectEntries(CEntries(mapExpected.begin(), mapExpected.end()));
}

// Entries read from the file and never written again survive any number of
// commits of the same object, in memory and on disk.
TEST_F(SSFileTest, EntriesFromTheFileOutliveCommits) {
  fnSave({{"first", "f"}, {"kept", "bytes from the file"}});
  CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
  ASSERT_TRUE(pFile);
  // An entry before the kept one changes size, and the image outgrows the
  // bytes that were read.
  const std::string strBig(200000, 'g');
  ASSERT_TRUE(pFile->Write("first", strBig.data(), static_cast<DWORD>(strBig.size())));
  ASSERT_TRUE(pFile->Commit());
  EXPECT_EQ(gfnReadEntry(pFile.get(), "kept"), "bytes from the file");
  EXPECT_EQ(gfnReadEntry(pFile.get(), "first"), strBig);
  ASSERT_TRUE(pFile->Write("first", "f", 1));
  ASSERT_TRUE(pFile->Commit());
  EXPECT_EQ(gfnReadEntry(pFile.get(), "kept"), "bytes from the file");
  ASSERT_TRUE(pFile->Create("added"));
  ASSERT_TRUE(pFile->Commit());
  EXPECT_TRUE(pFile->Exists("kept"));
  pFile.reset();
  fnExpectEntries({{"first", "f"}, {"kept", "bytes from the file"}, {"added", ""}});
}

TEST_F(SSFileTest, ReadOpenRefusesChanges) {
  fnSave({{"a", "old"}});
  std::string strBefore = zotest::ReadBytes(m_strPath);
  CFilePtr pFile = fnOpen(SSFILE_MODE_READ);
  ASSERT_TRUE(pFile);
  EXPECT_FALSE(pFile->Create("b"));
  EXPECT_FALSE(pFile->Exists("b"));
  EXPECT_FALSE(pFile->Write("a", "new", 3));
  EXPECT_EQ(gfnReadEntry(pFile.get(), "a"), "old");
  EXPECT_FALSE(pFile->Commit());
  EXPECT_EQ(zotest::ReadBytes(m_strPath), strBefore);
}

TEST_F(SSFileTest, WriteOpenKeepsEntriesNotWrittenAgain) {
  fnSave({{"keep", "kept"}, {"change", "old"}});
  fnSave({{"change", "new"}, {"add", "added"}});
  fnExpectEntries({{"keep", "kept"}, {"change", "new"}, {"add", "added"}});
}

// Names beginning with "own" are the writer's.
BOOL OwnName(const char* pchName, size_t nName, void* /*pContext*/) {
  return nName >= 3 && memcmp(pchName, "own", 3) == 0 ? TRUE : FALSE;
}

// DropUnwritten removes the writer's entries that this open did not
// create or write; the others stay, in their order, and so do the
// writer's that it wrote (to the same bytes too).
TEST_F(SSFileTest, DropUnwrittenRemovesOnlyTheWritersUntouchedEntries) {
  fnSave({{"own1", "a"}, {"foreign", "f"}, {"own2", "b"}, {"own3", "c"}, {"other", "o"}});
  {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile);
    ASSERT_TRUE(pFile->Write("own2", "b", 1));  // the same bytes: written all the same
    ASSERT_TRUE(pFile->Create("own4"));
    EXPECT_TRUE(pFile->DropUnwritten(OwnName, NULL));
    EXPECT_FALSE(pFile->Exists("own1"));
    EXPECT_FALSE(pFile->Exists("own3"));
    EXPECT_TRUE(pFile->Exists("own2"));
    // The index is whole again: new names and writes still work.
    ASSERT_TRUE(pFile->Create("own5"));
    ASSERT_TRUE(pFile->Write("own5", "e", 1));
    EXPECT_TRUE(pFile->DropUnwritten(OwnName, NULL)) << "nothing more to drop";
    ASSERT_TRUE(pFile->Commit());
  }
  fnExpectEntries({{"foreign", "f"}, {"own2", "b"}, {"other", "o"}, {"own4", ""}, {"own5", "e"}});
  CFilePtr pReader = fnOpen(SSFILE_MODE_READ);
  ASSERT_TRUE(pReader);
  EXPECT_FALSE(pReader->Exists("own1"));
  EXPECT_FALSE(pReader->Exists("own3"));
  EXPECT_FALSE(pReader->DropUnwritten(OwnName, NULL)) << "a read open changes nothing";
  EXPECT_TRUE(pReader->Exists("own2"));
}

// An entry written again and again counts as one: the writer's other
// entry is still unwritten, and goes.
TEST_F(SSFileTest, DropUnwrittenCountsEachEntryOnce) {
  fnSave({{"own1", "a"}, {"own2", "b"}});
  {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile);
    for (const char* psz : {"c", "b"}) ASSERT_TRUE(pFile->Write("own2", psz, 1));
    EXPECT_TRUE(pFile->DropUnwritten(OwnName, NULL));
    ASSERT_TRUE(pFile->Commit());
  }
  CFilePtr pReader = fnOpen(SSFILE_MODE_READ);
  ASSERT_TRUE(pReader);
  EXPECT_FALSE(pReader->Exists("own1"));
  EXPECT_EQ(gfnReadEntry(pReader.get(), "own2"), "b");
}

// A drop that runs out of memory removes nothing, and the open can no
// longer commit.
TEST_F(SSFileTest, DropUnwrittenOutOfMemoryFailsTheCommit) {
  fnSave({{"own1", "a"}, {"foreign", "f"}});
  const std::string strOld = zotest::ReadBytes(m_strPath);
  const zotest::CFaultKind kind = zotest::CountdownFault("allocation", g_nNewCountdown);
  zotest::WalkFaults(kind, [&](zotest::CFaultRun& run) {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile);
    run.Arm();
    const int nDrop = pFile->DropUnwritten(OwnName, NULL);
    const bool bFired = run.Disarm();
    if (!nDrop) {
      EXPECT_TRUE(bFired);
      EXPECT_TRUE(pFile->Exists("own1"));
      EXPECT_FALSE(pFile->Commit());
      EXPECT_EQ(zotest::ReadBytes(m_strPath), strOld);
      return;
    }
    EXPECT_FALSE(pFile->Exists("own1"));
  });
}

TEST_F(SSFileTest, PathsInWindowsFormAreTranslated) {
  std::string strWindows = m_strDir + "\\win.zoss";
  ISSFile* pFile = NULL;
  ASSERT_EQ(ssFileOpen(strWindows.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile), 0);
  ASSERT_TRUE(pFile->Create("a"));
  ASSERT_TRUE(pFile->Commit());
  pFile->Release();
  EXPECT_TRUE(std::filesystem::exists(m_strDir + "/win.zoss"));
}

// --- Opening --------------------------------------------------------------

TEST_F(SSFileTest, BadArgumentsAreRefused) {
  fnSave({{"a", "b"}});
  const std::string strBefore = zotest::ReadBytes(m_strPath);
  const char* pszPath = m_strPath.c_str();
  struct {
    const char* pszName;
    const char* pszPath;
    const char* pszAccess;
    int nReserved;
    int nMode;
  } s_cases[] = {
      {"NULL path", NULL, SSFILE_ACCESS, 0, 17},
      {"empty path", "", SSFILE_ACCESS, 0, 50},
      {"NULL access", pszPath, NULL, 0, 17},
      {"lower-case access", pszPath, "undf", 0, 17},
      {"longer access", pszPath, "UNDFX", 0, 50},
      {"shorter access", pszPath, "UND", 0, 50},
      {"empty access", pszPath, "", 0, 17},
      {"reserved 1", pszPath, SSFILE_ACCESS, 1, 17},
      {"reserved -1", pszPath, SSFILE_ACCESS, -1, 50},
      {"mode 0", pszPath, SSFILE_ACCESS, 0, 0},
      {"mode 16", pszPath, SSFILE_ACCESS, 0, 16},
      {"mode 18", pszPath, SSFILE_ACCESS, 0, 18},
      {"mode 49", pszPath, SSFILE_ACCESS, 0, 49},
      {"mode 51", pszPath, SSFILE_ACCESS, 0, 51},
      {"mode -17", pszPath, SSFILE_ACCESS, 0, -17},
      {"mode 67", pszPath, SSFILE_ACCESS, 0, 67},
  };
  for (const auto& c : s_cases) {
    ISSFile* pFile = reinterpret_cast<ISSFile*>(&pszPath);  // not NULL before the call
    EXPECT_EQ(ssFileOpen(c.pszPath, c.pszAccess, c.nReserved, c.nMode, &pFile), SSFILE_E_BADARG) << c.pszName;
    EXPECT_EQ(pFile, nullptr) << c.pszName;
  }
  EXPECT_EQ(ssFileOpen(pszPath, SSFILE_ACCESS, 0, 17, NULL), SSFILE_E_BADARG);
  EXPECT_EQ(zotest::ReadBytes(m_strPath), strBefore);
}

TEST_F(SSFileTest, MissingFile) {
  EXPECT_EQ(fnOpenResult(SSFILE_MODE_READ), SSFILE_E_NOTFOUND);
  {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);  // starts empty
    ASSERT_TRUE(pFile);
    EXPECT_FALSE(pFile->Exists("a"));
    EXPECT_TRUE(pFile->Create("a"));
  }
  // Neither the opens nor a release without commit made a file.
  EXPECT_EQ(fnFolderNames(), std::vector<std::string>());
  std::string strSaved = m_strPath;
  m_strPath = m_strDir + "/no/such/folder.zoss";
  EXPECT_EQ(fnOpenResult(SSFILE_MODE_READ), SSFILE_E_NOTFOUND);
  EXPECT_LT(fnOpenResult(SSFILE_MODE_WRITE), 0);
  m_strPath = m_strDir;  // a folder
  EXPECT_EQ(fnOpenResult(SSFILE_MODE_READ), SSFILE_E_IO);
  EXPECT_LT(fnOpenResult(SSFILE_MODE_WRITE), 0);
}

// An open or a commit that fails at the file leaves its reason with the
// file service, for the caller to ask: the call, its errno and its path.
TEST_F(SSFileTest, FailedOpenOrCommitLeavesTheFilesFailure) {
  const char* pszCall = NULL;
  const char* pszPath = NULL;
  int nErrno = 0;
  m_strPath = m_strDir + "/no/such/folder.zoss";
  EXPECT_EQ(fnOpenResult(SSFILE_MODE_WRITE), SSFILE_E_IO);
  ASSERT_TRUE(zoGetLastFileFailure(&pszCall, &nErrno, &pszPath));
  EXPECT_STREQ(pszCall, zoSysCallName(ZO_SYS_OPEN));
  EXPECT_EQ(nErrno, ENOENT);
  EXPECT_EQ(std::string(pszPath), m_strDir + "/no/such");
  m_strPath = m_strDir + "/data.zoss";
  CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
  ASSERT_TRUE(pFile);
  EXPECT_FALSE(zoGetLastFileFailure(NULL, NULL, NULL));
  ASSERT_TRUE(pFile->Create("a"));
  zoFailSysCall(ZO_SYS_FSYNC, 1, ENOSPC, FALSE);
  EXPECT_FALSE(pFile->Commit());
  zoResetSysFaults();
  ASSERT_TRUE(zoGetLastFileFailure(&pszCall, &nErrno, &pszPath));
  EXPECT_STREQ(pszCall, zoSysCallName(ZO_SYS_FSYNC));
  EXPECT_EQ(nErrno, ENOSPC);
  EXPECT_EQ(std::string(pszPath), m_strPath);
}

TEST_F(SSFileTest, ForeignFilesAreRefusedAndKept) {
  std::string strSqlite("SQLite format 3\0", 16);
  strSqlite += std::string("\x10\x00\x01\x01\x00\x40\x20\x20", 8) + std::string(4072, '\0');
  const std::pair<const char*, std::string> s_cases[] = {
      {"empty", ""},
      {"text", "[m]\r\ncount=3\r\n"},
      {"sqlite", strSqlite},
      {"lower-case magic", gfnImage(1, 0, "").replace(0, 8, "zossfile")},
      {"seven bytes of the magic", "ZOSSFIL"},
  };
  for (const auto& c : s_cases) {
    zotest::WriteBytes(m_strPath, c.second);
    EXPECT_EQ(fnOpenResult(SSFILE_MODE_READ), SSFILE_E_FOREIGN) << c.first;
    EXPECT_EQ(fnOpenResult(SSFILE_MODE_WRITE), SSFILE_E_FOREIGN) << c.first;
    EXPECT_EQ(zotest::ReadBytes(m_strPath), c.second) << c.first;
  }
}

// A file that is read but refused, as no container or as a damaged one,
// leaves its reason for the caller to ask, as a failed read does: no call,
// EBADMSG, the file's path. The next open that succeeds clears it.
TEST_F(SSFileTest, RefusedFileLeavesItsReason) {
  const std::string strGood = gfnImage(1, 1, gfnEntry("a", "1"));
  std::string strBadChecksum = strGood;
  strBadChecksum[strBadChecksum.size() - 1] ^= 0x01;
  const std::pair<const char*, std::string> s_cases[] = {
      {"not a container", "[m]\r\ncount=3\r\n"},
      {"a wrong checksum", strBadChecksum},
      {"a cut image", strGood.substr(0, strGood.size() - 3)},
  };
  for (const auto& c : s_cases) {
    for (int nMode : {SSFILE_MODE_READ, SSFILE_MODE_WRITE}) {
      const std::string strLabel = std::string(c.first) + ", mode " + std::to_string(nMode);
      zotest::WriteBytes(m_strPath, c.second);
      EXPECT_LT(fnOpenResult(nMode), 0) << strLabel;
      const char* pszCall = NULL;
      const char* pszPath = NULL;
      int nErrno = 0;
      ASSERT_TRUE(zoGetLastFileFailure(&pszCall, &nErrno, &pszPath)) << strLabel;
      EXPECT_STREQ(pszCall, "") << strLabel;
      EXPECT_EQ(nErrno, EBADMSG) << strLabel;
      EXPECT_EQ(std::string(pszPath), m_strPath) << strLabel;
      EXPECT_EQ(zotest::ReadBytes(m_strPath), c.second) << strLabel;
      zotest::WriteBytes(m_strPath, strGood);
      EXPECT_EQ(fnOpenResult(nMode), 0) << strLabel;
      EXPECT_FALSE(zoGetLastFileFailure(NULL, NULL, NULL)) << strLabel;
    }
  }
}

// Images whose checksum is right but whose structure is not.
TEST_F(SSFileTest, DamagedStructureIsRefused) {
  const std::string strA = gfnEntry("a", "1");
  std::string strLongName;
  gfnPut32(strLongName, 100);
  strLongName += "abc";
  std::string strLongData;
  gfnPut32(strLongData, 1);
  strLongData += "a";
  gfnPut32(strLongData, 0xFFFFFFFFu);
  std::string strCutLength;
  gfnPut32(strCutLength, 1);
  strCutLength += "a\x01\x00";
  const std::pair<const char*, std::string> s_cases[] = {
      {"version 0", gfnImage(0, 1, strA)},
      {"version 2", gfnImage(2, 1, strA)},
      {"count too small", gfnImage(1, 0, strA)},
      {"count one too large", gfnImage(1, 2, strA)},
      {"count beyond the file", gfnImage(1, 0xFFFFFFFFu, strA)},
      {"count of a huge file", gfnImage(1, 0x7FFFFFFFu, "")},
      {"name past the end", gfnImage(1, 1, strLongName)},
      {"data past the end", gfnImage(1, 1, strLongData)},
      {"data length cut", gfnImage(1, 1, strCutLength)},
      {"duplicate names", gfnImage(1, 2, strA + gfnEntry("a", "2"))},
      {"duplicate empty names", gfnImage(1, 3, gfnEntry("", "") + strA + gfnEntry("", "x"))},
      {"bytes left over", gfnImage(1, 1, strA + "x")},
      {"header and checksum only", std::string("ZOSSFILE\x01\0\0\0\0\0\0\0", 16) + "12345678"},
      {"too short for a checksum", std::string("ZOSSFILE\x01\0\0\0\0\0\0\0", 16)},
  };
  for (const auto& c : s_cases) {
    zotest::WriteBytes(m_strPath, c.second);
    EXPECT_EQ(fnOpenResult(SSFILE_MODE_READ), SSFILE_E_DAMAGED) << c.first;
    EXPECT_EQ(fnOpenResult(SSFILE_MODE_WRITE), SSFILE_E_DAMAGED) << c.first;
    EXPECT_EQ(zotest::ReadBytes(m_strPath), c.second) << c.first;
  }
  // The hand-built images are right when nothing is wrong with them.
  zotest::WriteBytes(m_strPath, gfnImage(1, 2, strA + gfnEntry("b", "")));
  fnExpectEntries({{"a", "1"}, {"b", ""}});
}

class SSFileDamageTest : public SSFileTest {
 protected:
  void SetUp() override {
    SSFileTest::SetUp();
    fnSave({{"i_va", std::string("\x01\0\0\0", 4)}, {"s_vb", "text"}, {"", ""}});
    m_strGood = zotest::ReadBytes(m_strPath);
    ASSERT_EQ(m_strGood.size(), 16u + 16 + 16 + 8 + 8u);
  }

  // Both modes refuse the image, with the result expected, and leave it.
  void fnExpectRefused(const std::string& strImage, const std::string& strCase) {
    zotest::WriteBytes(m_strPath, strImage);
    int nExpected =
        strImage.size() >= 8 && strImage.compare(0, 8, "ZOSSFILE") == 0 ? SSFILE_E_DAMAGED : SSFILE_E_FOREIGN;
    EXPECT_EQ(fnOpenResult(SSFILE_MODE_READ), nExpected) << strCase;
    EXPECT_EQ(fnOpenResult(SSFILE_MODE_WRITE), nExpected) << strCase;
    EXPECT_EQ(zotest::ReadBytes(m_strPath), strImage) << strCase;
  }

  std::string m_strGood;  // a small, sound container
};

TEST_F(SSFileDamageTest, EveryTruncationIsRefused) {
  for (size_t n = 0; n < m_strGood.size(); n++) fnExpectRefused(m_strGood.substr(0, n), "cut to " + std::to_string(n));
}

TEST_F(SSFileDamageTest, EveryFlippedByteIsRefused) {
  for (size_t i = 0; i < m_strGood.size(); i++) {
    for (unsigned char bMask : {0x01, 0x80, 0xFF}) {
      std::string strImage = m_strGood;
      strImage[i] = static_cast<char>(strImage[i] ^ bMask);
      fnExpectRefused(strImage, "byte " + std::to_string(i) + " ^ " + std::to_string(bMask));
    }
  }
}

// --- Memory ---------------------------------------------------------------

// Each allocation of an open, a change and a commit fails in turn; every
// operation then fails cleanly (or works), and the file is the old one unless
// the commit reported success.
TEST_F(SSFileTest, ExhaustedMemoryFailsCleanly) {
  fnSave({{"a", "old"}, {"b", "kept"}});
  const std::string strOld = zotest::ReadBytes(m_strPath);
  const zotest::CFaultKind kind = zotest::CountdownFault("allocation", g_nNewCountdown);
  zotest::WalkFaults(kind, [&](zotest::CFaultRun& run) {
    ISSFile* pFile = NULL;
    run.Arm();
    int nOpen = ssFileOpen(m_strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile);
    int nCreate = 0, nWrite = 0, nCommit = 0;
    if (nOpen >= 0) {
      nCreate = pFile->Create("c");
      nWrite = pFile->Write("a", "new value", 9);
      nCommit = pFile->Commit();
      pFile->Release();
    }
    bool bFired = run.Disarm();
    EXPECT_EQ(fnFolderNames(), std::vector<std::string>{"data.zoss"}) << "nothing left beside the file";
    if (nOpen < 0) {
      EXPECT_EQ(nOpen, SSFILE_E_NOMEM);
      EXPECT_EQ(pFile, nullptr);
    }
    if (!nCommit) {
      EXPECT_TRUE(bFired);
      EXPECT_EQ(zotest::ReadBytes(m_strPath), strOld);
      return;
    }
    // A commit never writes a container that lacks a change it was asked
    // for: once a Create or a Write failed, Commit fails too.
    EXPECT_EQ(1, nCreate);
    EXPECT_EQ(1, nWrite);
    fnExpectEntries({{"a", "new value"}, {"b", "kept"}, {"c", ""}});
    CFilePtr pReader = fnOpen(SSFILE_MODE_READ);
    ASSERT_TRUE(pReader);
    EXPECT_NE(0, pReader->Exists("c"));
    pReader.reset();
    if (bFired) zotest::WriteBytes(m_strPath, strOld);
  });
  SCOPED_TRACE("read open");
  zotest::WalkFaults(kind, [&](zotest::CFaultRun& run) {
    ISSFile* pFile = NULL;
    run.Arm();
    int nOpen = ssFileOpen(m_strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile);
    run.Disarm();
    if (nOpen < 0) {
      EXPECT_EQ(nOpen, SSFILE_E_NOMEM);
      EXPECT_EQ(pFile, nullptr);
      return;
    }
    EXPECT_EQ(gfnReadEntry(pFile, "b"), "kept");
    pFile->Release();
  });
}

// Look-ups that the in-order guess misses go to the name index. Look-ups
// in reverse and in a scattered order, in both modes, find every entry and
// no absent one, and a write open's changes after them (a write out of
// order, a new name, a name that exists refused) reach the file.
TEST_F(SSFileTest, LookUpsOutOfFileOrderFindEveryEntry) {
  const int nCount = 2000;
  CEntries entries;
  for (int i = 0; i < nCount; i++) entries.push_back({"v" + std::to_string(i), std::to_string(i * 7)});
  fnSave(entries);
  for (int nMode : {SSFILE_MODE_READ, SSFILE_MODE_WRITE}) {
    SCOPED_TRACE("mode " + std::to_string(nMode));
    CFilePtr pFile = fnOpen(nMode);
    ASSERT_TRUE(pFile);
    EXPECT_FALSE(pFile->Exists("absent"));  // the first look-up misses the guess
    for (int i = nCount - 1; i >= 0; i--)
      EXPECT_EQ(gfnReadEntry(pFile.get(), entries[i].first), entries[i].second) << i;
    for (int i = 0; i < nCount; i++) {
      int n = (i * 769) % nCount;  // 769 is prime to 2000: every entry once
      EXPECT_TRUE(pFile->Exists(entries[n].first.c_str())) << n;
    }
    EXPECT_FALSE(pFile->Exists("v2000"));
  }
  {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile);
    ASSERT_TRUE(pFile->Write("v1500", "changed", 7));
    EXPECT_FALSE(pFile->Create("v3"));
    ASSERT_TRUE(pFile->Create("new"));
    ASSERT_TRUE(pFile->Write("new", "n", 1));
    ASSERT_TRUE(pFile->Commit());
  }
  entries[1500].second = "changed";
  entries.push_back({"new", "n"});
  fnExpectEntries(entries);
}

// The open's name index lives as long as the open: look-ups out of file
// order need no memory, so with the next allocation of either kind armed to
// fail they answer right in both modes and the fault never fires. A Create
// of a new name, which grows the index, may fail; the open then refuses to
// commit and the file stays as it was.
TEST_F(SSFileTest, LookUpsNeedNoMemory) {
  const CEntries entries = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
  fnSave(entries);
  const std::string strOld = zotest::ReadBytes(m_strPath);
  for (int nMode : {SSFILE_MODE_READ, SSFILE_MODE_WRITE}) {
    SCOPED_TRACE("mode " + std::to_string(nMode));
    CFilePtr pFile = fnOpen(nMode);
    ASSERT_TRUE(pFile);
    g_nNewCountdown = 1;
    zoFailAllocAfter(1);
    EXPECT_TRUE(pFile->Exists("c"));  // out of order: needs the index
    EXPECT_FALSE(pFile->Exists("d"));
    for (int i = 2; i >= 0; i--) {
      const auto& entry = entries[static_cast<size_t>(i)];
      DWORD dwSize = 0;
      EXPECT_TRUE(pFile->GetSize(entry.first.c_str(), &dwSize));
      EXPECT_EQ(dwSize, entry.second.size());
      char cValue = 0;
      EXPECT_TRUE(pFile->Read(entry.first.c_str(), &cValue, 1, 0));
      EXPECT_EQ(std::string(1, cValue), entry.second);
    }
    EXPECT_EQ(g_nNewCountdown.exchange(0), 1);
    EXPECT_TRUE(zoAllocFaultPending());
    zoFailAllocAfter(0);
  }
  for (int nKind = 0; nKind < 2; nKind++) {
    SCOPED_TRACE(nKind == 0 ? "operator new fails" : "zoAlloc fails");
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile);
    // New names until one needs an allocation (a record, the index), which fails.
    bool bRefused = false;
    for (int i = 0; i < 64 && !bRefused; i++) {
      if (nKind == 0)
        g_nNewCountdown = 1;
      else
        zoFailAllocAfter(1);
      bRefused = !pFile->Create(("d" + std::to_string(i)).c_str());
      g_nNewCountdown = 0;
      zoFailAllocAfter(0);
    }
    EXPECT_TRUE(bRefused);
    EXPECT_FALSE(pFile->Commit());
    pFile.reset();
    EXPECT_EQ(zotest::ReadBytes(m_strPath), strOld);
  }
  fnExpectEntries(entries);
}

// --- Transactions ---------------------------------------------------------

TEST_F(SSFileTest, ReleaseWithoutCommitChangesNothing) {
  fnSave({{"a", "old"}});
  const std::string strBefore = zotest::ReadBytes(m_strPath);
  {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile);
    ASSERT_TRUE(pFile->Write("a", "new", 3));
    ASSERT_TRUE(pFile->Create("b"));
  }
  EXPECT_EQ(zotest::ReadBytes(m_strPath), strBefore);
  EXPECT_EQ(fnFolderNames(), std::vector<std::string>{"data.zoss"});
}

TEST_F(SSFileTest, FailedCommitLeavesTheOldFile) {
  fnSave({{"a", "old"}});
  const std::string strBefore = zotest::ReadBytes(m_strPath);
  const struct {
    int nKind;
    int nErrno;
    const char* pszName;
  } s_cases[] = {
      {ZO_SYS_WRITE, ENOSPC, "write"},
      {ZO_SYS_FSYNC, EIO, "fsync"},
      {ZO_SYS_RENAME, EACCES, "rename"},
  };
  for (const auto& c : s_cases) {
    CFilePtr pFile = fnOpen(SSFILE_MODE_WRITE);
    ASSERT_TRUE(pFile) << c.pszName;
    ASSERT_TRUE(pFile->Write("a", "new", 3));
    ASSERT_TRUE(pFile->Create("b"));
    zoFailSysCall(c.nKind, 1, c.nErrno, TRUE);
    EXPECT_FALSE(pFile->Commit()) << c.pszName;
    EXPECT_FALSE(zoSysFaultPending(c.nKind)) << c.pszName;
    zoResetSysFaults();
    EXPECT_EQ(zotest::ReadBytes(m_strPath), strBefore) << c.pszName;
    EXPECT_EQ(fnFolderNames(), std::vector<std::string>{"data.zoss"}) << c.pszName;
    // The same object commits once the disk works again.
    ASSERT_TRUE(pFile->Commit()) << c.pszName;
    pFile.reset();
    fnExpectEntries({{"a", "new"}, {"b", ""}});
    zotest::WriteBytes(m_strPath, strBefore);
  }
}

TEST_F(SSFileTest, ReaderKeepsWhatItRead) {
  fnSave({{"a", "before"}});
  CFilePtr pReader = fnOpen(SSFILE_MODE_READ);
  ASSERT_TRUE(pReader);
  {
    CFilePtr pWriter = fnOpen(SSFILE_MODE_WRITE);  // a reader takes no lock
    ASSERT_TRUE(pWriter);
    ASSERT_TRUE(pWriter->Write("a", "after", 5));
    ASSERT_TRUE(pWriter->Create("b"));
    ASSERT_TRUE(pWriter->Commit());
    CFilePtr pSecondReader = fnOpen(SSFILE_MODE_READ);  // nor waits for one
    ASSERT_TRUE(pSecondReader);
    EXPECT_EQ(gfnReadEntry(pSecondReader.get(), "a"), "after");
  }
  EXPECT_EQ(gfnReadEntry(pReader.get(), "a"), "before");
  EXPECT_FALSE(pReader->Exists("b"));
}

TEST_F(SSFileTest, SecondWriterInAnotherThreadIsBusy) {
  zoSetFileLockWait(50);
  CFilePtr pFirst = fnOpen(SSFILE_MODE_WRITE);
  ASSERT_TRUE(pFirst);
  int nResult = 0;
  ISSFile* pSecond = NULL;
  std::thread thread([&] { nResult = ssFileOpen(m_strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pSecond); });
  thread.join();
  EXPECT_EQ(nResult, SSFILE_E_BUSY);
  EXPECT_EQ(pSecond, nullptr);
  pFirst.reset();
  EXPECT_EQ(fnOpenResult(SSFILE_MODE_WRITE), 0);  // the lock went with the object
}

// Another process while the file args[0] has a writer: a writer of its own
// is refused after a short wait, a reader is let in. 0 when both hold.
ZO_CHILD_ROLE(SecondWriter) {
  zoSetFileLockWait(50);
  ISSFile* pFile = NULL;
  int nWrite = ssFileOpen(args[0].c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile);
  if (pFile != NULL) pFile->Release();
  pFile = NULL;
  int nRead = ssFileOpen(args[0].c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile);
  if (pFile != NULL) pFile->Release();
  return nWrite == SSFILE_E_BUSY && nRead == 0 ? 0 : 1;
}

TEST_F(SSFileTest, SecondWriterInAnotherProcessIsBusy) {
  fnSave({{"a", "old"}});
  CFilePtr pFirst = fnOpen(SSFILE_MODE_WRITE);
  ASSERT_TRUE(pFirst);
  EXPECT_EQ(0, zotest::RunChild("SecondWriter", {m_strPath}));
}

TEST_F(SSFileTest, SecondWriterWaitsForTheFirst) {
  zoSetFileLockWait(10000);
  CFilePtr pFirst = fnOpen(SSFILE_MODE_WRITE);
  ASSERT_TRUE(pFirst);
  ASSERT_TRUE(pFirst->Create("first"));
  std::atomic<bool> bStarted(false);
  int nResult = 1;
  bool bSawFirst = false;
  std::thread thread([&] {
    bStarted = true;
    ISSFile* pSecond = NULL;
    nResult = ssFileOpen(m_strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pSecond);
    if (pSecond != NULL) {
      bSawFirst = pSecond->Exists("first") != 0;
      pSecond->Release();
    }
  });
  while (!bStarted) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(pFirst->Commit());
  pFirst.reset();
  thread.join();
  EXPECT_EQ(nResult, 0);
  EXPECT_TRUE(bSawFirst);  // it read the file only once it held the lock
}

}  // namespace
