// tests/platform/ini_atomic_test.cpp — a write made to fail at every step of
// the replacement leaves the old file byte-identical and no temporary file.
#include <errno.h>

#include <string>
#include <vector>

#include "Profile.h"
#include "SysCalls.h"
#include "ini_test_support.h"

namespace {

struct CKind {
  int nKind;          // the call made to fail
  const char* pszName;  // for the messages
};

const CKind g_arrKinds[] = {{ZO_SYS_OPEN, "open"},     {ZO_SYS_WRITE, "write"},
                            {ZO_SYS_FSYNC, "fsync"},   {ZO_SYS_RENAME, "rename"},
                            {ZO_SYS_DIRSYNC, "dirsync"}, {ZO_SYS_LOCK, "flock"},
                            {ZO_SYS_READ, "read"},     {ZO_SYS_STAT, "stat"}};

class IniAtomicTest : public CIniTempDir {
 protected:
  void TearDown() override {
    zoResetSysFaults();
    CIniTempDir::TearDown();
  }

  // Runs fnWrite with the k-th call of each kind failing, k = 1, 2, ... until
  // a run no longer reaches the fault; each failed run must leave the folder
  // exactly as strBefore (empty: no file) and report failure.
  template <typename F>
  void EveryStep(const std::string& strBefore, bool bExists, F fnWrite) {
    for (const CKind& kind : g_arrKinds) {
      for (long k = 1; k < 100; ++k) {
        if (bExists)
          Put(m_strFile, strBefore);
        else
          unlink(m_strFile.c_str());
        zoFailSysCall(kind.nKind, k, EIO, FALSE);
        BOOL bResult = fnWrite();
        bool bReached = !zoSysFaultPending(kind.nKind);
        zoResetSysFaults();
        if (!bReached) {
          EXPECT_TRUE(bResult) << kind.pszName << " #" << k << ": nothing failed";
          break;
        }
        EXPECT_FALSE(bResult) << kind.pszName << " #" << k;
        std::vector<std::string> arrExpected;
        if (bExists) arrExpected.push_back("t.ini");
        EXPECT_EQ(List(), arrExpected) << kind.pszName << " #" << k;
        if (bExists) {
          EXPECT_EQ(Get(m_strFile), strBefore) << kind.pszName << " #" << k;
        }
      }
    }
  }
};

TEST_F(IniAtomicTest, SingleWriteFailingAtAnyStep) {
  const char* pszFile = m_strFile.c_str();
  EveryStep("; kept\r\n[s]\r\nk=old\r\n", true,
            [&] { return WritePrivateProfileStringA("s", "k", "new", pszFile); });
}

TEST_F(IniAtomicTest, NewFileFailingAtAnyStepIsNotMade) {
  const char* pszFile = m_strFile.c_str();
  EveryStep("", false, [&] { return WritePrivateProfileStringA("s", "k", "new", pszFile); });
}

TEST_F(IniAtomicTest, BatchCommitFailingAtAnyStep) {
  const char* pszFile = m_strFile.c_str();
  EveryStep("[s]\nk=old\n", true, [&] {
    CProfileBatch batch(pszFile);
    for (int i = 0; i < 20; ++i)
      WritePrivateProfileStringA("s", ("k" + std::to_string(i)).c_str(), "v", pszFile);
    return batch.IsOpen() && batch.Commit();
  });
}

}  // namespace
