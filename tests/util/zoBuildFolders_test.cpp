// tests/util/zoBuildFolders_test.cpp — gfnBuildFolders: the folders it tries,
// in order (seen through the system-call hook: on POSIX already translated,
// on Windows as the library hands them to _mkdir), and what it makes on a
// real disk.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Portable.h"
#include "TestSeams.h"
#include "TempDir.h"
#include "zoBuildFolders.h"

namespace {

// Records every folder creation the platform is about to make, and fails it with
// m_nErrno (0 lets it run).
struct MkdirRecorder {
  std::vector<std::string> m_arrPaths;  // the paths, in order
  int m_nErrno = EACCES;                // the result handed back to each mkdir
  bool m_bKeepPaths = true;             // false: count only
  long m_nCalls = 0;                    // mkdir calls seen

  static int Hook(int nKind, const char* pszPath, void* pContext) {
    if (nKind != ZO_SYS_MKDIR) return 0;
    MkdirRecorder* pThis = static_cast<MkdirRecorder*>(pContext);
    pThis->m_nCalls++;
    if (pThis->m_bKeepPaths) pThis->m_arrPaths.push_back(pszPath ? pszPath : "<null>");
    return pThis->m_nErrno;
  }
};

class BuildFoldersTest : public testing::Test {
 protected:
  void SetUp() override { zoSetSysHook(&MkdirRecorder::Hook, &m_recorder); }
  void TearDown() override {
    zoResetSysFaults();
    _setmbcp(65001);
  }
  // The mkdir attempts that gfnBuildFolders makes for strPath (none of
  // which reaches the disk).
  std::vector<std::string> Attempts(const CString& strPath) {
    m_recorder.m_arrPaths.clear();
    gfnBuildFolders(strPath);
    return m_recorder.m_arrPaths;
  }

  MkdirRecorder m_recorder;  // sees and fails every mkdir
};

std::string Join(const std::vector<std::string>& arr) {
  std::string str;
  for (const std::string& s : arr) str += "[" + s + "]";
  return str;
}

// The attempts as the hook sees them, from the paths the library hands to
// _mkdir: on POSIX each backslash is a '/' by then (no case below holds a
// double-byte character), on Windows nothing is translated.
std::vector<std::string> Seen(std::vector<std::string> arrPaths) {
#ifndef _WIN32
  for (std::string& str : arrPaths)
    for (char& ch : str)
      if (ch == '\\') ch = '/';
#endif
  return arrPaths;
}

struct FolderCase {
  const char* pszWhat;
  const char* pszPath;
  std::vector<std::string> arrAttempts;  // as handed to _mkdir, outermost first
};

const FolderCase kCases[] = {
    {"drive letter", "D:\\data\\logs", {"D:", "D:\\data", "D:\\data\\logs"}},
    {"trailing separator", "D:\\data\\", {"D:", "D:\\data", "D:\\data\\"}},
    {"leading separator: no attempt for the empty text", "\\data\\logs", {"\\data", "\\data\\logs"}},
    {"relative", "data\\logs", {"data", "data\\logs"}},
    {"network share", "\\\\server\\share\\dir", {"\\", "\\\\server", "\\\\server\\share", "\\\\server\\share\\dir"}},
    {"single forward slashes separate too", "D:/data/logs", {"D:", "D:/data", "D:/data/logs"}},
    {"forward and backslashes mixed", "a/b\\c/d", {"a", "a/b", "a/b\\c", "a/b\\c/d"}},
    {"a leading forward slash: no attempt for the empty text", "/data/logs", {"/data", "/data/logs"}},
    {"doubled forward slashes", "D://data//logs", {"D:", "D:\\data", "D:\\data\\logs"}},
    {"three slashes: a backslash and a slash", "a///b", {"a", "a\\", "a\\/b"}},
    {"four slashes: two backslashes", "a////b", {"a", "a\\", "a\\\\b"}},
    {"five slashes", "a/////b", {"a", "a\\", "a\\\\", "a\\\\/b"}},
    {"a lone backslash", "\\", {"\\"}},
    {"a single name", "logs", {"logs"}},
    {"a file's path makes a folder of the file's name", "d\\store.dat", {"d", "d\\store.dat"}},
#ifdef _WIN32
    // The empty name goes to the run-time's _mkdir like any other.
    {"empty text", "", {""}},
#else
    // The empty name never reaches mkdir(2): _mkdir refuses it itself.
    {"empty text", "", {}},
#endif
};

TEST_F(BuildFoldersTest, TriesEachFolderOutermostFirst) {
  for (const FolderCase& c : kCases) {
    EXPECT_EQ(Join(Seen(c.arrAttempts)), Join(Attempts(c.pszPath))) << c.pszWhat << ": \"" << c.pszPath << "\"";
  }
}

TEST_F(BuildFoldersTest, LeavesTheCallersStringUnchanged) {
  CString strPath("D://data//logs\\");
  gfnBuildFolders(strPath);
  EXPECT_STREQ("D://data//logs\\", strPath);
}

TEST_F(BuildFoldersTest, TrailByteBackslashIsNoSeparatorUnder932) {
  // 0x95 0x5C is one character under code page 932.
  const char* pszPath = "D:\\\x95\x5C\\sub";
  ASSERT_EQ(0, _setmbcp(932));
#ifdef _WIN32
  EXPECT_EQ(Join({"D:", "D:\\\x95\x5C", "D:\\\x95\x5C\\sub"}), Join(Attempts(pszPath)));
#else
  EXPECT_EQ(Join({"D:", "D:/\x95\x5C", "D:/\x95\x5C/sub"}), Join(Attempts(pszPath)));
#endif
  // Under 65001 the same byte is a separator of its own.
  ASSERT_EQ(0, _setmbcp(65001));
  EXPECT_EQ(Join(Seen({"D:", "D:\\\x95", "D:\\\x95\\", "D:\\\x95\\\\sub"})), Join(Attempts(pszPath)));
}

TEST_F(BuildFoldersTest, DoubledSlashesAreFoundCharacterWiseUnder932) {
  // "//" right behind a lead byte: the first '/' is the character's second
  // byte, so two slashes make no backslash, and three make one; that
  // trail byte never separates, the '/' or '\\' after it does. (No
  // backslash below is a trail byte: on POSIX each is a '/' by then.)
  ASSERT_EQ(0, _setmbcp(932));
  EXPECT_EQ(Join({"a\x95/", "a\x95//b"}), Join(Attempts("a\x95//b")));
  EXPECT_EQ(Join({"a\x95/b"}), Join(Attempts("a\x95/b")));
  EXPECT_EQ(Join(Seen({"a\x95/", "a\x95/\\b"})), Join(Attempts("a\x95///b")));
}

// A path of nComponents folders "a", joined by backslashes.
std::string DeepPath(int nComponents) {
  std::string str;
  str.reserve(2 * nComponents);
  for (int i = 0; i < nComponents; i++) str += (i == 0) ? "a" : "\\a";
  return str;
}

TEST_F(BuildFoldersTest, DeepPathRunsInBoundedSpaceAndTime) {
  // 200,000 components: as one call per folder this would need 200,000
  // stack frames and a copy of every prefix. Every attempt fails, so
  // nothing is made; names the platform cannot hold never reach mkdir(2).
  const int nComponents = 200000;
  const std::string str = DeepPath(nComponents);
  m_recorder.m_bKeepPaths = false;
  gfnBuildFolders(CString(str.data(), static_cast<int>(str.size())));
  EXPECT_GT(m_recorder.m_nCalls, 0);
  EXPECT_LE(m_recorder.m_nCalls, nComponents);
}

TEST_F(BuildFoldersTest, DeepPathAttemptsComeOutermostFirst) {
  // The attempts that reach the system are the shortest prefixes, in order.
  gfnBuildFolders(DeepPath(5000).c_str());
  ASSERT_FALSE(m_recorder.m_arrPaths.empty());
  std::string strExpected = "a";
  for (const std::string& strPath : m_recorder.m_arrPaths) {
    ASSERT_EQ(Seen({strExpected})[0], strPath);
    strExpected += "\\a";
  }
}

// On a real disk, under a fresh folder.
class BuildFoldersDiskTest : public testing::Test {
 protected:
  static bool IsFolder(const std::string& strPath) {
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  zotest::CTempDir m_dir;  // removed with everything made in it
};

TEST_F(BuildFoldersDiskTest, MakesTheWholeChain) {
  gfnBuildFolders(m_dir.WinFile("a\\b\\c").c_str());
  EXPECT_TRUE(IsFolder(m_dir.File("a/b/c")));
  // Again, with a trailing separator and doubled slashes: what exists is
  // kept, what is missing is made.
  gfnBuildFolders((m_dir.WinFile("a") + "//x//y\\").c_str());
  EXPECT_TRUE(IsFolder(m_dir.File("a/b/c")));
  EXPECT_TRUE(IsFolder(m_dir.File("a/x/y")));
}

TEST_F(BuildFoldersDiskTest, SingleSlashesMakeTheWholeChain) {
  gfnBuildFolders((m_dir.WinFile("p") + "/q/r").c_str());
  EXPECT_TRUE(IsFolder(m_dir.File("p/q/r")));
  gfnBuildFolders((m_dir.WinFile("p") + "/s\\t/u").c_str());
  EXPECT_TRUE(IsFolder(m_dir.File("p/s/t/u")));
}

TEST_F(BuildFoldersDiskTest, AFailedFolderDoesNotStopTheOthers) {
  // A file where a folder should be: that attempt and the ones under it
  // fail, and the call returns quietly.
  zotest::WriteBytes(m_dir.File("f"), "x");
  gfnBuildFolders(m_dir.WinFile("f\\g").c_str());
  EXPECT_EQ("x", zotest::ReadBytes(m_dir.File("f")));
  EXPECT_FALSE(IsFolder(m_dir.File("f/g")));
  gfnBuildFolders(m_dir.WinFile("h\\i").c_str());
  EXPECT_TRUE(IsFolder(m_dir.File("h/i")));
}

}  // namespace
