// tests/platform/fileservice_test.cpp — CFileTransaction: lock, read whole,
// atomic replace.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FileService.h"
#include "SysCalls.h"
#include "ini_test_support.h"

namespace {

// A fresh folder per test, with the INI suites' whole-file helpers.
class FileServiceTest : public CIniTempDir {
 protected:
  // Only joins text, so "real/target" names a file in a subfolder that the test must have made
  // itself.
  std::string Path(const char* pszName) const { return m_strDir + "/" + pszName; }
};

TEST_F(FileServiceTest, MissingFileOpensEmptyAndCommitCreatesIt) {
  std::string strPath = Path("a.dat");
  CFileTransaction t;
  ASSERT_EQ(t.Open(strPath.c_str(), 0), ZO_FILE_OK);
  EXPECT_TRUE(t.IsOpen());
  EXPECT_FALSE(t.Existed());
  EXPECT_EQ(t.GetSize(), 0u);
  // Checked while the transaction is open: neither a lock file nor an empty target may appear
  // before the commit.
  EXPECT_TRUE(List().empty()) << "the lock must leave no file behind";
  ASSERT_EQ(t.Commit("xyz", 3), ZO_FILE_OK);
  t.Close();
  EXPECT_EQ(Get(strPath), "xyz");
  // Comparing the full listing also shows that no temporary file outlived the commit.
  EXPECT_EQ(List(), std::vector<std::string>{"a.dat"});
  struct stat st;
  ASSERT_EQ(stat(strPath.c_str(), &st), 0);
  // The mask can be read only by setting it, so it is put back at once. It belongs to the whole
  // process: a file made by another thread in between would get it too.
  mode_t nUmask = umask(0);
  umask(nUmask);
  // With a mask of 022 this is 0644: a new file gets ordinary permissions, not narrower ones from
  // a temporary file.
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~nUmask);
}

TEST_F(FileServiceTest, ReadsExistingFileWholeAndWindowsPathsAreTranslated) {
  std::string strData(200000, 'q');
  // Code that took the content for a C string would stop after 7 of the 200000 bytes.
  strData[7] = '\0';
  Put(Path("b.dat"), strData);
  std::string strWin = m_strDir + "\\b.dat";
  CFileTransaction t;
  ASSERT_EQ(t.Open(strWin.c_str()), ZO_FILE_OK);
  EXPECT_TRUE(t.Existed());
  EXPECT_EQ(std::string(t.GetData(), t.GetSize()), strData);
  CFileTransaction r;
  // t is still open on this file and holds its lock here.
  ASSERT_EQ(r.ReadOnly(strWin.c_str()), ZO_FILE_OK) << "a reader needs no lock";
  EXPECT_EQ(std::string(r.GetData(), r.GetSize()), strData);
  // A missing file is no error for a reader: the result is OK and Existed tells the difference.
  // Reusing r also shows that nothing of the earlier read remains.
  ASSERT_EQ(r.ReadOnly(Path("none").c_str()), ZO_FILE_OK);
  EXPECT_FALSE(r.Existed());
}

TEST_F(FileServiceTest, RefusesFoldersMissingFoldersAndEmptyPaths) {
  // One object takes all the refusals, so a failed Open must leave it closed and ready for the
  // next.
  CFileTransaction t;
  EXPECT_EQ(t.Open(m_strDir.c_str(), 0), ZO_FILE_ISDIR);
  EXPECT_EQ(t.Open((m_strDir + "/").c_str(), 0), ZO_FILE_ISDIR);
  EXPECT_EQ(t.Open(Path("no/such/file").c_str(), 0), ZO_FILE_NOFOLDER);
  EXPECT_EQ(t.Open("", 0), ZO_FILE_BADARG);
  EXPECT_EQ(t.Open(NULL, 0), ZO_FILE_BADARG);
  EXPECT_EQ(t.ReadOnly(m_strDir.c_str()), ZO_FILE_ISDIR);
  EXPECT_EQ(t.Commit("x", 1), ZO_FILE_BADARG) << "not open";
}

TEST_F(FileServiceTest, LockExcludesSecondOpenerUntilClosed) {
  // Both states matter, as an absent file has no content of its own to put a lock on.
  for (bool bExists : {false, true}) {
    std::string strPath = Path(bExists ? "there" : "absent");
    if (bExists) Put(strPath, "old");
    CFileTransaction t1, t2;
    ASSERT_EQ(t1.Open(strPath.c_str(), 0), ZO_FILE_OK);
    EXPECT_EQ(t2.Open(strPath.c_str(), 30), ZO_FILE_BUSY) << "exists: " << bExists;
    EXPECT_FALSE(t2.IsOpen());
    // Closed without a commit: giving up the lock must not depend on having written anything.
    t1.Close();
    // The object that was refused as busy can be opened again.
    EXPECT_EQ(t2.Open(strPath.c_str(), 30), ZO_FILE_OK) << "exists: " << bExists;
  }
}

TEST_F(FileServiceTest, WaitingOpenerSeesTheFileItsPredecessorCommitted) {
  for (bool bExists : {false, true}) {
    std::string strPath = Path(bExists ? "there" : "absent");
    if (bExists) Put(strPath, "old");
    CFileTransaction t1;
    ASSERT_EQ(t1.Open(strPath.c_str()), ZO_FILE_OK);
    // Atomic because the main thread reads it while the other may be setting it. strSeen needs no
    // such care, being read only after join.
    std::atomic<bool> bOpened(false);
    std::string strSeen;
    std::thread th([&] {
      CFileTransaction t2;
      ASSERT_EQ(t2.Open(strPath.c_str()), ZO_FILE_OK);
      bOpened = true;
      strSeen.assign(t2.GetData(), t2.GetSize());
      // The size adds the two characters of "+2": "newer" has 5, so 7 bytes are written.
      ASSERT_EQ(t2.Commit((strSeen + "+2").data(), strSeen.size() + 2), ZO_FILE_OK);
    });
    // A commit puts a new file in place of the old one, so a lock tied only to the old file would
    // let the waiting thread in now.
    ASSERT_EQ(t1.Commit("new", 3), ZO_FILE_OK);
    usleep(20000);  // give the other thread time to (wrongly) get in
    EXPECT_FALSE(bOpened) << "the lock must move to the committed file";
    // A transaction stays open after a commit and can commit again.
    ASSERT_EQ(t1.Commit("newer", 5), ZO_FILE_OK);
    t1.Close();
    th.join();
    // Neither "old" nor "new" will do: the waiter must read the content after it gets the lock,
    // not when it starts to wait.
    EXPECT_EQ(strSeen, "newer");
    EXPECT_EQ(Get(strPath), "newer+2");
  }
}

TEST_F(FileServiceTest, CommitKeepsPermissionBits) {
  // 0604 lets others read but not the group, which no common umask produces by chance.
  for (mode_t nMode : {0600u, 0640u, 0604u}) {
    std::string strPath = Path("perm");
    Put(strPath, "old");
    ASSERT_EQ(chmod(strPath.c_str(), nMode), 0);
    CFileTransaction t;
    ASSERT_EQ(t.Open(strPath.c_str()), ZO_FILE_OK);
    ASSERT_EQ(t.Commit("new", 3), ZO_FILE_OK);
    struct stat st;
    ASSERT_EQ(stat(strPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, nMode);
  }
}

TEST_F(FileServiceTest, SymbolicLinkIsFollowedNotReplaced) {
  ASSERT_EQ(mkdir(Path("real").c_str(), 0777), 0);
  Put(Path("real/target"), "old");
  ASSERT_EQ(symlink("real/target", Path("hop").c_str()), 0);
  // Two steps, link to hop to real/target, so following a single link is not enough. The last one
  // leads into another folder, where the replacement has to happen.
  ASSERT_EQ(symlink("hop", Path("link").c_str()), 0);
  CFileTransaction t;
  ASSERT_EQ(t.Open(Path("link").c_str()), ZO_FILE_OK);
  EXPECT_EQ(std::string(t.GetData(), t.GetSize()), "old");
  ASSERT_EQ(t.Commit("new", 3), ZO_FILE_OK);
  t.Close();
  struct stat st;
  ASSERT_EQ(lstat(Path("link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Get(Path("real/target")), "new");

  // A dangling link: the file is made where the link points.
  ASSERT_EQ(symlink("real/later", Path("dangling").c_str()), 0);
  ASSERT_EQ(t.Open(Path("dangling").c_str()), ZO_FILE_OK);
  EXPECT_FALSE(t.Existed());
  ASSERT_EQ(t.Commit("made", 4), ZO_FILE_OK);
  t.Close();
  EXPECT_EQ(Get(Path("real/later")), "made");
  ASSERT_EQ(lstat(Path("dangling").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace

// The copy-free commit: the service keeps the bytes whenever the file on
// disk holds them, and hands them back whenever it does not.
TEST_F(FileServiceTest, CopyFreeCommitKeepsTheBytesOrGivesThemBack) {
  const std::string strPath = Path("o.dat");
  struct CCase {
    const char* pszName;
    bool bExisted;       // the file exists before the commit
    int nFail1, nFail2;  // system calls made to fail once (-1: none)
    // Independent of bKept: in the last case the commit reports an error although the new bytes
    // are on disk and the service holds them.
    int nResult;         // the commit's result
    bool bKept;          // the service kept the bytes (and the file holds them)
  };
  const CCase arrCases[] = {
      {"success", true, -1, -1, ZO_FILE_OK, true},
      {"rename fails", true, ZO_SYS_RENAME, -1, ZO_FILE_IO, false},
      {"write fails", false, ZO_SYS_WRITE, -1, ZO_FILE_IO, false},
      // A new file whose folder sync fails is removed again; when even that
      // fails, it stays, and so do the service's bytes.
      {"new file stays", false, ZO_SYS_DIRSYNC, ZO_SYS_UNLINK, ZO_FILE_IO, true},
  };
  for (const CCase& c : arrCases) {
    unlink(strPath.c_str());
    if (c.bExisted) Put(strPath, "old");
    CFileTransaction t;
    ASSERT_EQ(t.Open(strPath.c_str(), 0), ZO_FILE_OK) << c.pszName;
    char* pData = new char[4];
    memcpy(pData, "new!", 4);
    // CommitOwned may set pData to null, so the address is remembered to check that the same
    // buffer comes back.
    const char* pGiven = pData;
    // Armed after Open, so that the calls Open makes cannot use up the fault.
    if (c.nFail1 >= 0) zoFailSysCall(c.nFail1, 1, EIO, FALSE);
    if (c.nFail2 >= 0) zoFailSysCall(c.nFail2, 1, EIO, FALSE);
    EXPECT_EQ(t.CommitOwned(pData, 4), c.nResult) << c.pszName;
    // Disarmed before the checks, so that an unused fault cannot reach a later case.
    zoResetSysFaults();
    if (c.bKept) {
      // Null is the sign that the buffer now belongs to the service; a caller must go by it and
      // not by the result.
      EXPECT_EQ(pData, nullptr) << c.pszName;
      EXPECT_EQ(std::string(t.GetData(), t.GetSize()), "new!") << c.pszName;
      EXPECT_EQ(Get(strPath), "new!") << c.pszName;
    } else {
      EXPECT_EQ(pData, pGiven) << c.pszName;
      // After a failed commit the transaction still shows what it read at Open.
      EXPECT_EQ(std::string(t.GetData(), t.GetSize()), c.bExisted ? "old" : "") << c.pszName;
      EXPECT_EQ(access(strPath.c_str(), F_OK) == 0, c.bExisted) << c.pszName;
      if (c.bExisted) {
        EXPECT_EQ(Get(strPath), "old") << c.pszName;
      }
    }
    // Frees a buffer that was handed back; after a kept one pData is null and this does nothing.
    delete[] pData;
  }
}
