// tests/platform/TestSeams_test.cpp — the system-call seam, and the two
// platform calls that sit on it directly: _mkdir and CFileFind.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Portable.h"
#include "AfxFileFind.h"
#include "Direct.h"
#include "Mbcs.h"
#include "TestSeams.h"
#include "TempDir.h"

namespace {

// A fresh temporary folder per test, removed afterwards.
class TestSeamsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    zoResetSysFaults();
    _setmbcp(65001);
  }
  // The Windows form of a path under the folder.
  std::string Win(const std::string& strRel) const { return m_dir.WinFile(strRel); }
  std::string Posix(const std::string& strRel) const { return m_dir.File(strRel); }
  // The path the seam sees for Win(strRel): translated on POSIX, as given
  // on Windows.
  std::string Seen(const std::string& strRel) const {
#ifdef _WIN32
    return Win(strRel);
#else
    return Posix(strRel);
#endif
  }
  static bool IsDir(const std::string& strPath) {
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  zotest::CTempDir m_dir;                     // the test's folder, removed after it
  const std::string m_strDir = m_dir.Path();  // its POSIX form
};

TEST_F(TestSeamsTest, MkdirCreatesOneFolder) {
  EXPECT_EQ(0, _mkdir(Win("a").c_str()));
  EXPECT_TRUE(IsDir(Posix("a")));
  EXPECT_EQ(0, _mkdir(Win("a\\b").c_str()));
  EXPECT_TRUE(IsDir(Posix("a/b")));
  EXPECT_EQ(0, _mkdir(Posix("a/c").c_str()));  // forward slashes pass through
  EXPECT_EQ(-1, _mkdir(Win("a").c_str()));     // exists
  EXPECT_EQ(EEXIST, errno);
  EXPECT_EQ(-1, _mkdir(Win("x\\y").c_str()));  // parent missing
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ(-1, _mkdir(""));
  EXPECT_EQ(-1, _mkdir(nullptr));
  EXPECT_FALSE(IsDir(Posix("x")));
}

TEST_F(TestSeamsTest, MkdirKeepsTrailBytesUnder932) {
  ASSERT_EQ(0, _setmbcp(932));
  // "\x83\\" is one character: the folder's name holds a backslash byte.
  EXPECT_EQ(0, _mkdir(Win("\x83\\").c_str()));
  EXPECT_TRUE(IsDir(Posix("\x83\\")));
}

TEST_F(TestSeamsTest, FileFindTestsExactExistence) {
  ZO_POSIX_ONLY("symbolic links");
#ifndef _WIN32
  ASSERT_EQ(0, _mkdir(Win("dir").c_str()));
  FILE* pFile = fopen(Posix("dir/file.ini").c_str(), "w");
  ASSERT_NE(nullptr, pFile);
  fclose(pFile);
  ASSERT_EQ(0, symlink("file.ini", Posix("dir/link").c_str()));
  ASSERT_EQ(0, symlink("missing", Posix("dir/dangling").c_str()));
  struct Case {
    std::string strPath;
    BOOL bFound;
  };
  const Case cases[] = {
      {Win("dir"), TRUE},
      {Win("dir\\"), TRUE},
      {Win("dir\\file.ini"), TRUE},
      {Posix("dir/file.ini"), TRUE},
      {Win("dir\\link"), TRUE},
      {Win("dir\\dangling"), FALSE},
      {Win("dir\\file"), FALSE},   // no prefix match
      {Win("dir\\*.ini"), FALSE},  // no wildcards
      {Win("dir\\file.ini\\"), FALSE},
      {"", FALSE},
  };
  CFileFind finder;
  for (const Case& c : cases) EXPECT_EQ(c.bFound, finder.FindFile(c.strPath.c_str())) << c.strPath;
  EXPECT_FALSE(finder.FindFile(nullptr));
  finder.Close();
#endif
}

TEST_F(TestSeamsTest, FaultOnceThenCallsWorkAgain) {
  long nBefore = zoSysCallCount(ZO_SYS_MKDIR);
  zoFailSysCall(ZO_SYS_MKDIR, 2, ENOSPC, FALSE);
  EXPECT_TRUE(zoSysFaultPending(ZO_SYS_MKDIR));
  EXPECT_FALSE(zoSysFaultPending(ZO_SYS_STAT));
  EXPECT_EQ(0, _mkdir(Win("one").c_str()));
  EXPECT_EQ(-1, _mkdir(Win("two").c_str()));
  EXPECT_EQ(ENOSPC, errno);
  EXPECT_FALSE(IsDir(Posix("two")));  // the real call was not made
  EXPECT_FALSE(zoSysFaultPending(ZO_SYS_MKDIR));
  EXPECT_EQ(0, _mkdir(Win("two").c_str()));
  EXPECT_EQ(nBefore + 3, zoSysCallCount(ZO_SYS_MKDIR));
}

TEST_F(TestSeamsTest, FaultForGoodUntilReset) {
  CFileFind finder;
  zoFailSysCall(ZO_SYS_STAT, 1, EIO, TRUE);
  for (int i = 0; i < 3; i++) EXPECT_FALSE(finder.FindFile(m_strDir.c_str())) << i;
  EXPECT_FALSE(zoSysFaultPending(ZO_SYS_STAT));
  EXPECT_EQ(0, _mkdir(Win("other").c_str()));  // other kinds are untouched
  zoResetSysFaults();
  EXPECT_TRUE(finder.FindFile(m_strDir.c_str()));
  // Re-arming replaces the old fault; 0 disarms.
  zoFailSysCall(ZO_SYS_STAT, 1, EIO, TRUE);
  zoFailSysCall(ZO_SYS_STAT, 0, EIO, TRUE);
  EXPECT_TRUE(finder.FindFile(m_strDir.c_str()));
}

// What the hook saw: kinds and paths.
struct HookLog {
  std::vector<int> vecKinds;          // the kinds, in call order
  std::vector<std::string> vecPaths;  // the paths ("" for none)
  std::string strFailPath;            // a path the hook fails with EACCES
};

int RecordingHook(int nKind, const char* pszPath, void* pContext) {
  HookLog* pLog = static_cast<HookLog*>(pContext);
  pLog->vecKinds.push_back(nKind);
  pLog->vecPaths.push_back(pszPath ? pszPath : "");
  return (pszPath != NULL && pLog->strFailPath == pszPath) ? EACCES : 0;
}

TEST_F(TestSeamsTest, HookSeesKindAndPathAndMayFail) {
  HookLog log;
  log.strFailPath = Seen("refused");
  EXPECT_EQ(nullptr, zoSetSysHook(RecordingHook, &log));
  EXPECT_EQ(0, _mkdir(Win("a").c_str()));
  EXPECT_EQ(-1, _mkdir(Win("refused").c_str()));
  EXPECT_EQ(EACCES, errno);
  EXPECT_FALSE(IsDir(Posix("refused")));
  CFileFind finder;
  EXPECT_TRUE(finder.FindFile(Win("a").c_str()));
  ASSERT_EQ(3u, log.vecKinds.size());
  EXPECT_EQ(ZO_SYS_MKDIR, log.vecKinds[0]);
  EXPECT_EQ(Seen("a"), log.vecPaths[0]);
  EXPECT_EQ(ZO_SYS_MKDIR, log.vecKinds[1]);
  EXPECT_EQ(ZO_SYS_STAT, log.vecKinds[2]);
  EXPECT_EQ(Seen("a"), log.vecPaths[2]);
  EXPECT_EQ(&RecordingHook, zoSetSysHook(nullptr, nullptr));
  EXPECT_EQ(0, _mkdir(Win("b").c_str()));
  EXPECT_EQ(3u, log.vecKinds.size());
}

TEST_F(TestSeamsTest, BadKindsAreIgnored) {
  zoFailSysCall(-1, 1, EIO, TRUE);
  zoFailSysCall(ZO_SYS_KINDS, 1, EIO, TRUE);
  EXPECT_FALSE(zoSysFaultPending(ZO_SYS_KINDS));
  EXPECT_EQ(0, zoSysCallCount(-1));
  EXPECT_EQ(0, _mkdir(Win("ok").c_str()));
}

}  // namespace
