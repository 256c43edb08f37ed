// tests/reliability/kept_file_test.cpp — a save that reuses what the store's
// load or last save kept of its data file is never wrong: while nothing else
// touches the file the save reads nothing, and a file that another process
// changed in between (rewritten in place, replaced, edited in place to the
// same size and touched back to its old time) is read again, so that the
// other's keys and entries stay in it. In both back ends, with the file kept
// by a load and by a save.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "Compiler.h"
#include "FileBytes.h"
#include "ReliabilitySupport.h"
#include "TempDir.h"
#include "TestSeams.h"
#include "TestStore.h"
#include "zoSSFile.h"

// This program's operator new counts the blocks of a store file's size
// or more: the buffers a save would read the file into and write it from
// (the file is larger than any other block, the 64 KiB of the texts the
// container and the INI model keep of written values among them).
static const size_t kLargeBlock = 200000;
static std::atomic<long> g_nLargeBlocks(0);

ZO_NOINLINE void* operator new(size_t nSize) {
  if (nSize >= kLargeBlock) g_nLargeBlocks++;
  void* p = malloc(nSize != 0 ? nSize : 1);
  if (p == NULL) throw std::bad_alloc();
  return p;
}
// The other forms follow it.
#include "ReplacedNew.h"

namespace {

using zotest::Backend;
using zotest::CTestStore;

namespace fs = std::filesystem;

// How another process changes the file.
enum class Change {
  Rewrite,  // the same file truncated and written anew
  Replace,  // a new file renamed over it
  InPlace,  // its bytes overwritten in place, the size the same, the modification time set back
};

// The other process: args are the file, the change (0, 1, 2) and the file
// holding the new bytes.
ZO_CHILD_ROLE(ChangeFile) {
  const std::string& strFile = args.at(0);
  const Change change = static_cast<Change>(std::stoi(args.at(1)));
  const std::string strBytes = zotest::ReadBytes(args.at(2));
  std::error_code ec;
  switch (change) {
    case Change::Rewrite: {
      std::ofstream out(strFile, std::ios::binary | std::ios::trunc);
      out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
      return out.good() ? 0 : 1;
    }
    case Change::Replace: {
      const std::string strTemp = strFile + ".other";
      {
        std::ofstream out(strTemp, std::ios::binary | std::ios::trunc);
        out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
        if (!out.good()) return 1;
      }
      fs::rename(strTemp, strFile, ec);
      return ec ? 1 : 0;
    }
    case Change::InPlace: {
      const fs::file_time_type tOld = fs::last_write_time(strFile, ec);
      if (ec || fs::file_size(strFile, ec) != strBytes.size()) return 1;
      {
        std::fstream out(strFile, std::ios::binary | std::ios::in | std::ios::out);
        out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
        if (!out.good()) return 1;
      }
      fs::last_write_time(strFile, tOld, ec);
      return ec ? 1 : 0;
    }
  }
  return 1;
}

const char* const kChangeNames[] = {"rewritten", "replaced", "edited in place and touched back"};

// The other's value, as it reads in the file: an INI key of a section of
// its own, or an entry of a name of its own.
std::string FnForeignValue(Backend backend, const std::string& strFile) {
  if (backend == Backend::Ini) {
    char achValue[64] = "";
    GetPrivateProfileStringA("host", "note", "", achValue, sizeof achValue, strFile.c_str());
    return achValue;
  }
  ISSFile* pFile = NULL;
  if (ssFileOpen(strFile.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile) < 0) return "<unreadable>";
  std::string strValue;
  DWORD dwSize = 0;
  if (pFile->Exists("hostnote") && pFile->GetSize("hostnote", &dwSize)) {
    strValue.resize(dwSize);
    if (!pFile->Read("hostnote", &strValue[0], dwSize, 0)) strValue = "<unread>";
  }
  pFile->Release();
  return strValue;
}

// Sets the other's value in the file at strFile, as the other would.
bool FnSetForeignValue(Backend backend, const std::string& strFile, const char* pszValue) {
  if (backend == Backend::Ini) return WritePrivateProfileStringA("host", "note", pszValue, strFile.c_str()) != FALSE;
  ISSFile* pFile = NULL;
  if (ssFileOpen(strFile.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile) < 0) return false;
  if (!pFile->Exists("hostnote")) pFile->Create("hostnote");
  pFile->Write("hostnote", pszValue, static_cast<DWORD>(strlen(pszValue)));
  const bool bOk = pFile->Commit() != 0;
  pFile->Release();
  return bOk;
}

long FnReads() { return zoSysCallCount(ZO_SYS_READ); }

// Windows gives no stamp to tell an unchanged file by: there every save
// reads its file.
#ifdef _WIN32
const bool kFilesStamped = false;
#else
const bool kFilesStamped = true;
#endif

class KeptFileTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    m_strFile = m_dir.File("Nd");
    // A store's file that another's value shares.
    CTestStore store(GetParam());
    store.fnLoad(m_dir.Dir().c_str(), "d");
    ASSERT_EQ(1, store.fnSetInt("x", 1));
    ASSERT_EQ(1, store.fnArrayAddString("list", "first"));
    // A file larger than any other block a save makes.
    ASSERT_EQ(1, store.fnSetString("large", CString(std::string(kLargeBlock, 'v').c_str())));
    ASSERT_EQ(1, store.fnSave());
    ASSERT_TRUE(FnSetForeignValue(GetParam(), m_strFile, "aaaa"));
  }

  // A store loaded from the file (bAfterSave: and saved once since), so
  // that it keeps the file as it read or wrote it.
  void Open(CTestStore& store, bool bAfterSave) {
    store.fnLoad(m_dir.Dir().c_str(), "d");
    int nValue = 0;
    ASSERT_EQ(1, store.fnGetInt("x", nValue));
    if (!bAfterSave) return;
    ASSERT_EQ(1, store.fnSetInt("x", 10));
    ASSERT_EQ(1, store.fnSave());
  }

  // What the file holds as the store's and as the other's.
  void ExpectFile(int nX, const std::string& strForeign, const std::string& strWhat) {
    CTestStore check(GetParam());
    check.fnLoad(m_dir.Dir().c_str(), "d");
    int nValue = 0;
    CString strElement;
    EXPECT_EQ(1, check.fnGetInt("x", nValue)) << strWhat;
    EXPECT_EQ(nX, nValue) << strWhat;
    EXPECT_EQ(1, check.fnGetStringFromArray("list", 0, strElement)) << strWhat;
    EXPECT_STREQ("first", strElement) << strWhat;
    EXPECT_EQ(strForeign, FnForeignValue(GetParam(), m_strFile)) << strWhat << ": the other's value";
  }

  zotest::CTempDir m_dir;
  std::string m_strFile;
};

TEST_P(KeptFileTest, SaveOfAnUnchangedFileReusesWhatWasKept) {
  for (bool bAfterSave : {false, true}) {
    SCOPED_TRACE(bAfterSave ? "kept by a save" : "kept by the load");
    // Times a few clock ticks old: a load of the file now can tell by them
    // alone that nothing changed it since.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
      CTestStore store(GetParam());
      Open(store, bAfterSave);
      if (HasFatalFailure()) return;
      const long nReads = FnReads();
      ASSERT_EQ(1, store.fnSetInt("x", 2));
      ASSERT_EQ(1, store.fnSave());
      // A save just made has times too new to prove anything by: the next
      // reads its file, to compare it with what it kept.
      if (kFilesStamped && !bAfterSave) {
        EXPECT_EQ(0, FnReads() - nReads) << "the save read the file it kept";
      }
      // Once two saves have made the buffers they write from (one for the
      // file as written, one for the next save's bytes), saves read no file
      // into a buffer of its own and write from one they had.
      ASSERT_EQ(1, store.fnSetInt("x", 3));
      ASSERT_EQ(1, store.fnSave());
      const long nBlocks = g_nLargeBlocks.load();
      for (int i = 4; i < 7; ++i) {
        ASSERT_EQ(1, store.fnSetInt("x", i));
        ASSERT_EQ(1, store.fnSave());
      }
      if (kFilesStamped) {
        EXPECT_EQ(0, g_nLargeBlocks.load() - nBlocks) << "saves of a kept file made buffers of its size";
      }
      store.SetAutoSave(FALSE);
    }
    ExpectFile(6, "aaaa", "unchanged");
  }
}

TEST_P(KeptFileTest, SaveOfAFileAnotherChangedKeepsTheOthersValue) {
  static const Change s_arrChanges[] = {Change::Rewrite, Change::Replace, Change::InPlace};
  for (bool bAfterSave : {false, true}) {
    for (Change change : s_arrChanges) {
      const std::string strWhat = std::string(kChangeNames[static_cast<int>(change)]) +
                                  (bAfterSave ? ", kept by a save" : ", kept by the load");
      SetUp();
      if (HasFatalFailure()) return;
      CTestStore store(GetParam());
      Open(store, bAfterSave);
      if (HasFatalFailure()) return;
      // The other's new bytes: the file as it is, with the other's value
      // changed (to one of the same length, for the edit in place).
      const std::string strSide = m_dir.File("side");
      fs::copy_file(m_strFile, strSide, fs::copy_options::overwrite_existing);
      ASSERT_TRUE(FnSetForeignValue(GetParam(), strSide, "bbbb")) << strWhat;
      ASSERT_EQ(fs::file_size(m_strFile), fs::file_size(strSide)) << strWhat;
      ASSERT_EQ(0, zotest::RunChild("ChangeFile", {m_strFile, std::to_string(static_cast<int>(change)), strSide}))
          << strWhat;
      fs::remove(strSide);
      ASSERT_EQ("bbbb", FnForeignValue(GetParam(), m_strFile)) << strWhat << ": the other's change";
      ASSERT_EQ(1, store.fnSetInt("x", 4)) << strWhat;
      ASSERT_EQ(1, store.fnSave()) << strWhat;
      store.SetAutoSave(FALSE);
      ExpectFile(4, "bbbb", strWhat);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, KeptFileTest, testing::Values(Backend::Ini, Backend::Container),
                         zotest::BackendParamName());

}  // namespace
