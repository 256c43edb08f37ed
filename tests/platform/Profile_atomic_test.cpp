// tests/platform/Profile_atomic_test.cpp — a write made to fail at every step of
// the replacement leaves the old file byte-identical and no temporary file.
#include <errno.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "PlatformFaults.h"
#include "Profile.h"
#include "TestSeams.h"
#include "ini_test_support.h"

namespace {

// The calls of a replacement, each made to fail in turn.
const int g_arrKinds[] = {ZO_SYS_OPEN,    ZO_SYS_WRITE, ZO_SYS_FSYNC, ZO_SYS_RENAME,
                          ZO_SYS_DIRSYNC, ZO_SYS_LOCK,  ZO_SYS_READ,  ZO_SYS_STAT};

class ProfileAtomicTest : public CIniTempDir {
 protected:
  void TearDown() override { zoResetSysFaults(); }

  // Runs fnWrite with the k-th call of each kind failing, k = 1, 2, ... until
  // a run no longer reaches the fault; each failed run must leave the folder
  // exactly as strBefore (empty: no file) and report failure.
  template <typename F>
  void EveryStep(const std::string& strBefore, bool bExists, F fnWrite) {
    for (int nKind : g_arrKinds) {
      zotest::WalkFaults(zotest::SysFault(nKind, EIO), [&](zotest::CFaultRun& run) {
        if (bExists)
          Put(m_strFile, strBefore);
        else
          unlink(m_strFile.c_str());
        run.Arm();
        BOOL bResult = fnWrite();
        if (!run.Disarm()) {
          EXPECT_TRUE(bResult) << "nothing failed";
          return;
        }
        EXPECT_FALSE(bResult);
        std::vector<std::string> arrExpected;
        if (bExists) arrExpected.push_back("t.ini");
        EXPECT_EQ(List(), arrExpected);
        if (bExists) {
          EXPECT_EQ(Get(m_strFile), strBefore);
        }
      });
    }
  }
};

TEST_F(ProfileAtomicTest, SingleWriteFailingAtAnyStep) {
  const char* pszFile = m_strFile.c_str();
  EveryStep("; kept\r\n[s]\r\nk=old\r\n", true, [&] { return WritePrivateProfileStringA("s", "k", "new", pszFile); });
}

TEST_F(ProfileAtomicTest, NewFileFailingAtAnyStepIsNotMade) {
  const char* pszFile = m_strFile.c_str();
  EveryStep("", false, [&] { return WritePrivateProfileStringA("s", "k", "new", pszFile); });
}

TEST_F(ProfileAtomicTest, BatchCommitFailingAtAnyStep) {
  const char* pszFile = m_strFile.c_str();
  EveryStep("[s]\nk=old\n", true, [&] {
    CProfileBatch batch(pszFile);
    for (int i = 0; i < 20; ++i) WritePrivateProfileStringA("s", ("k" + std::to_string(i)).c_str(), "v", pszFile);
    return batch.IsOpen() && batch.Commit();
  });
}

}  // namespace
