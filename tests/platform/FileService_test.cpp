// tests/platform/FileService_test.cpp — CFileTransaction: lock, read whole,
// atomic replace.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Portable.h"
#include "AfxException.h"
#include "FileService.h"
#include "Profile.h"
#include "SysCalls.h"
#include "TestSeams.h"
#include "ini_test_support.h"

namespace {

// A fresh folder per test, with the INI suites' whole-file helpers.
class FileServiceTest : public CIniTempDir {
 protected:
  std::string Path(const char* pszName) const { return m_strDir + "/" + pszName; }
};

TEST_F(FileServiceTest, MissingFileOpensEmptyAndCommitCreatesIt) {
  std::string strPath = Path("a.dat");
  CFileTransaction t;
  ASSERT_EQ(t.Open(strPath.c_str(), 0), ZO_FILE_OK);
  EXPECT_TRUE(t.IsOpen());
  EXPECT_FALSE(t.Existed());
  EXPECT_EQ(t.GetSize(), 0u);
#ifndef _WIN32
  // The lock of an absent file is a file of its name's own beside it, gone
  // once the file is made.
  EXPECT_EQ(List(), std::vector<std::string>{".a.dat.lock.tmp"});
#else
  EXPECT_TRUE(List().empty()) << "the path's lock is no file";
#endif
  ASSERT_EQ(t.Commit("xyz", 3), ZO_FILE_OK);
  t.Close();
  EXPECT_EQ(Get(strPath), "xyz");
  EXPECT_EQ(List(), std::vector<std::string>{"a.dat"});
  struct stat st;
  ASSERT_EQ(stat(strPath.c_str(), &st), 0);
  mode_t nUmask = umask(0);
  umask(nUmask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~nUmask);
}

TEST_F(FileServiceTest, ReadsExistingFileWholeAndWindowsPathsAreTranslated) {
  std::string strData(200000, 'q');
  strData[7] = '\0';
  Put(Path("b.dat"), strData);
  std::string strWin = m_strDir + "\\b.dat";
  CFileTransaction t;
  ASSERT_EQ(t.Open(strWin.c_str()), ZO_FILE_OK);
  EXPECT_TRUE(t.Existed());
  EXPECT_EQ(std::string(t.GetData(), t.GetSize()), strData);
  CFileTransaction r;
  ASSERT_EQ(r.ReadOnly(strWin.c_str()), ZO_FILE_OK) << "a reader needs no lock";
  EXPECT_EQ(std::string(r.GetData(), r.GetSize()), strData);
  ASSERT_EQ(r.ReadOnly(Path("none").c_str()), ZO_FILE_OK);
  EXPECT_FALSE(r.Existed());
}

// A file of tens of megabytes is read into a buffer advised as large
// (huge pages where the system has them): every byte arrives, the first and
// last 2 MiB around the advised interior included. The advice itself takes
// any block, aligned or not, and nothing at all.
TEST_F(FileServiceTest, LargeFileIsReadWhole) {
  std::string strData(ZO_LARGE_BUFFER * 2 + 12345, '\0');
  for (size_t i = 0; i < strData.size(); i++) strData[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  Put(Path("large.dat"), strData);
  CFileTransaction r;
  ASSERT_EQ(r.ReadOnly(Path("large.dat").c_str()), ZO_FILE_OK);
  ASSERT_EQ(r.GetSize(), strData.size());
  EXPECT_TRUE(std::string(r.GetData(), r.GetSize()) == strData);
  char* p = static_cast<char*>(zoAlloc(ZO_LARGE_BUFFER + 3));
  memset(p, 'x', ZO_LARGE_BUFFER + 3);
  zoAdviseLarge(p + 1, ZO_LARGE_BUFFER + 2);
  EXPECT_EQ(std::string(ZO_LARGE_BUFFER + 3, 'x'), std::string(p, ZO_LARGE_BUFFER + 3));
  zoFree(p);
  zoAdviseLarge(NULL, ZO_LARGE_BUFFER);
  char ach[16] = "small";
  zoAdviseLarge(ach, sizeof ach);
  EXPECT_STREQ("small", ach);
}

TEST_F(FileServiceTest, RefusesFoldersMissingFoldersAndEmptyPaths) {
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
  for (bool bExists : {false, true}) {
    std::string strPath = Path(bExists ? "there" : "absent");
    if (bExists) Put(strPath, "old");
    CFileTransaction t1, t2;
    ASSERT_EQ(t1.Open(strPath.c_str(), 0), ZO_FILE_OK);
    EXPECT_EQ(t2.Open(strPath.c_str(), 30), ZO_FILE_BUSY) << "exists: " << bExists;
    EXPECT_FALSE(t2.IsOpen());
    t1.Close();
    EXPECT_EQ(t2.Open(strPath.c_str(), 30), ZO_FILE_OK) << "exists: " << bExists;
  }
}

TEST_F(FileServiceTest, WaitingOpenerSeesTheFileItsPredecessorCommitted) {
  for (bool bExists : {false, true}) {
    std::string strPath = Path(bExists ? "there" : "absent");
    if (bExists) Put(strPath, "old");
    CFileTransaction t1;
    ASSERT_EQ(t1.Open(strPath.c_str()), ZO_FILE_OK);
    std::atomic<bool> bOpened(false);
    std::string strSeen;
    std::thread th([&] {
      CFileTransaction t2;
      ASSERT_EQ(t2.Open(strPath.c_str()), ZO_FILE_OK);
      bOpened = true;
      strSeen.assign(t2.GetData(), t2.GetSize());
      ASSERT_EQ(t2.Commit((strSeen + "+2").data(), strSeen.size() + 2), ZO_FILE_OK);
    });
    ASSERT_EQ(t1.Commit("new", 3), ZO_FILE_OK);
    usleep(20000);  // give the other thread time to (wrongly) get in
    EXPECT_FALSE(bOpened) << "the lock must move to the committed file";
    ASSERT_EQ(t1.Commit("newer", 5), ZO_FILE_OK);
    t1.Close();
    th.join();
    EXPECT_EQ(strSeen, "newer");
    EXPECT_EQ(Get(strPath), "newer+2");
  }
}

TEST_F(FileServiceTest, SharedLockRunsThisThreadsTransactionsInside) {
  for (bool bExists : {false, true}) {
    std::string strPath = Path(bExists ? "there" : "absent");
    if (bExists) Put(strPath, "old");
    CFileTransaction hold;
    ASSERT_EQ(hold.Open(strPath.c_str(), 0), ZO_FILE_OK);
    {
      CFileTransaction before;
      EXPECT_EQ(before.Open(strPath.c_str(), 0), ZO_FILE_BUSY) << "not shared yet; exists: " << bExists;
    }
    ASSERT_TRUE(hold.ShareWithThread());
    // Two rounds inside: the second sees what the first committed.
    for (const char* psz : {"first", "second"}) {
      CFileTransaction inside;
      ASSERT_EQ(inside.Open(strPath.c_str(), 0), ZO_FILE_OK) << psz;
      EXPECT_EQ(std::string(inside.GetData(), inside.GetSize()),
                std::string(psz) == "first" ? (bExists ? "old" : "") : "first");
      EXPECT_EQ(inside.Existed(), bExists || std::string(psz) == "second");
      ASSERT_EQ(inside.Commit(psz, strlen(psz)), ZO_FILE_OK);
    }
    EXPECT_EQ(Get(strPath), "second");
    // The lock stays with the holder and follows the committed file: another
    // thread waits for it until the holder closes.
    std::atomic<bool> bOpened(false);
    std::thread th([&] {
      CFileTransaction other;
      EXPECT_EQ(other.Open(strPath.c_str(), 30), ZO_FILE_BUSY);
      ASSERT_EQ(other.Open(strPath.c_str()), ZO_FILE_OK);
      bOpened = true;
      EXPECT_EQ(std::string(other.GetData(), other.GetSize()), "second");
    });
    usleep(60000);
    EXPECT_FALSE(bOpened);
    hold.Close();
    th.join();
    EXPECT_TRUE(bOpened);
  }
  CFileTransaction closed;
  EXPECT_FALSE(closed.ShareWithThread()) << "not open";
}

// A file no one may write (a read-only file on Windows) is not replaced,
// though the folder would let the replace through: the commit says so and
// leaves the file's bytes and no temporary file behind.
TEST_F(FileServiceTest, ReadOnlyFileIsNotReplaced) {
  namespace fs = std::filesystem;
  std::string strPath = Path("ro.dat");
  Put(strPath, "old");
  fs::permissions(strPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  CFileTransaction t;
  ASSERT_EQ(t.Open(strPath.c_str()), ZO_FILE_OK);
  EXPECT_EQ(t.Commit("new", 3), ZO_FILE_ACCESS);
  t.Close();
  fs::permissions(strPath, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Get(strPath), "old");
  EXPECT_EQ(List(), std::vector<std::string>{"ro.dat"});
}

TEST_F(FileServiceTest, CommitKeepsPermissionBits) {
  ZO_POSIX_ONLY("permission bits");
#ifndef _WIN32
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
#endif
}

TEST_F(FileServiceTest, SymbolicLinkIsFollowedNotReplaced) {
  ZO_POSIX_ONLY("symbolic links");
#ifndef _WIN32
  ASSERT_TRUE(std::filesystem::create_directory(Path("real")));
  Put(Path("real/target"), "old");
  ASSERT_EQ(symlink("real/target", Path("hop").c_str()), 0);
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
#endif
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
    int nResult;         // the commit's result
    bool bKept;          // the service kept the bytes (and the file holds them)
    long nAfter2 = 1;    // which call of nFail2's kind fails
  };
  const CCase arrCases[] = {
      {"success", true, -1, -1, ZO_FILE_OK, true},
      {"rename fails", true, ZO_SYS_RENAME, -1, ZO_FILE_IO, false},
      {"write fails", false, ZO_SYS_WRITE, -1, ZO_FILE_IO, false},
#ifndef _WIN32  // Windows has no folder sync: a moved file is on disk when the move returns
      // A new file whose folder sync fails is removed again (an old one put
      // back); when even that fails, it stays, and so do the service's bytes:
      // the commit cannot tell what the disk will keep, and says so.
      {"folder sync fails, new file removed", false, ZO_SYS_DIRSYNC, -1, ZO_FILE_IO, false},
      {"folder sync fails, old file put back", true, ZO_SYS_DIRSYNC, -1, ZO_FILE_IO, false},
      {"new file stays", false, ZO_SYS_DIRSYNC, ZO_SYS_UNLINK, ZO_FILE_UNSURE, true},
      {"old file cannot be put back", true, ZO_SYS_DIRSYNC, ZO_SYS_RENAME, ZO_FILE_UNSURE, true, 2},
#endif
  };
  for (const CCase& c : arrCases) {
    unlink(strPath.c_str());
    if (c.bExisted) Put(strPath, "old");
    CFileTransaction t;
    ASSERT_EQ(t.Open(strPath.c_str(), 0), ZO_FILE_OK) << c.pszName;
    char* pData = new char[4];
    memcpy(pData, "new!", 4);
    const char* pGiven = pData;
    if (c.nFail1 >= 0) zoFailSysCall(c.nFail1, 1, EIO, FALSE);
    if (c.nFail2 >= 0) zoFailSysCall(c.nFail2, c.nAfter2, EIO, FALSE);
    EXPECT_EQ(t.CommitOwned(pData, 4), c.nResult) << c.pszName;
    zoResetSysFaults();
    if (c.bKept) {
      EXPECT_EQ(pData, nullptr) << c.pszName;
      EXPECT_EQ(std::string(t.GetData(), t.GetSize()), "new!") << c.pszName;
      EXPECT_EQ(Get(strPath), "new!") << c.pszName;
    } else {
      EXPECT_EQ(pData, pGiven) << c.pszName;
      EXPECT_EQ(std::string(t.GetData(), t.GetSize()), c.bExisted ? "old" : "") << c.pszName;
      EXPECT_EQ(access(strPath.c_str(), F_OK) == 0, c.bExisted) << c.pszName;
      if (c.bExisted) {
        EXPECT_EQ(Get(strPath), "old") << c.pszName;
      }
    }
    delete[] pData;
  }
}

namespace {

// What a failed operation says about itself, through the transaction and
// as the calling thread's last failure: the system call, its errno and the
// path it was made on. Each case sets the folder up, arms the seam, and
// makes one operation fail.
TEST_F(FileServiceTest, FailureNamesTheCallItsErrnoAndThePath) {
  ZO_POSIX_ONLY("symbolic links and the POSIX call names");
#ifndef _WIN32
  struct CCase {
    const char* pszName;
    const char* pszOpen;  // the path opened, below the test's folder
    int nFailKind;        // a kind of call armed to fail once with EIO, or -1
    const char* pszCall;  // what the failure names
    int nErrno;
    const char* pszPath;  // below the test's folder
    bool bCommit;         // the commit fails (else the open)
  };
  const CCase arrCases[] = {
      {"missing folder", "none/f.dat", -1, "open", ENOENT, "none", false},
      {"a folder", "dir", -1, "stat", EISDIR, "dir", false},
      {"read", "f.dat", ZO_SYS_READ, "read", EIO, "f.dat", false},
      {"link", "link", ZO_SYS_READLINK, "readlink", EIO, "link", false},
      {"write", "f.dat", ZO_SYS_WRITE, "write", EIO, "f.dat", true},
      {"permission bits", "f.dat", ZO_SYS_FCHMOD, "fchmod", EIO, "f.dat", true},
      {"rename", "f.dat", ZO_SYS_RENAME, "rename", EIO, "f.dat", true},
  };
  ASSERT_TRUE(std::filesystem::create_directory(Path("dir")));
  ASSERT_EQ(symlink("f.dat", Path("link").c_str()), 0);
  for (const CCase& c : arrCases) {
    SCOPED_TRACE(c.pszName);
    Put(Path("f.dat"), "old");
    const std::string strOpen = Path(c.pszOpen);
    CFileTransaction t;
    if (!c.bCommit && c.nFailKind >= 0) zoFailSysCall(c.nFailKind, 1, EIO, FALSE);
    const int nOpen = t.Open(strOpen.c_str(), 0);
    if (c.bCommit) {
      ASSERT_EQ(nOpen, ZO_FILE_OK);
      zoFailSysCall(c.nFailKind, 1, EIO, FALSE);
      EXPECT_NE(t.Commit("new", 3), ZO_FILE_OK);
    } else {
      EXPECT_NE(nOpen, ZO_FILE_OK);
    }
    zoResetSysFaults();
    const std::string strPath = Path(c.pszPath);
    const char* pszCall = NULL;
    const char* pszPath = NULL;
    int nErrno = 0;
    ASSERT_TRUE(t.GetLastFailure(&pszCall, &nErrno, &pszPath));
    EXPECT_STREQ(pszCall, c.pszCall);
    EXPECT_EQ(nErrno, c.nErrno);
    EXPECT_EQ(std::string(pszPath), strPath);
    ASSERT_TRUE(zoGetLastFileFailure(&pszCall, &nErrno, &pszPath));
    EXPECT_STREQ(pszCall, c.pszCall);
    EXPECT_EQ(nErrno, c.nErrno);
    EXPECT_EQ(std::string(pszPath), strPath);
    EXPECT_EQ(Get(Path("f.dat")), "old");
  }
#endif
}

// The profile functions leave the file service's reason for a write that
// failed at the file, for their caller to ask.
TEST_F(FileServiceTest, FailedProfileWriteLeavesTheFilesFailure) {
  const char* pszCall = NULL;
  const char* pszPath = NULL;
  int nErrno = 0;
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", Path("none/a.ini").c_str()));
  ASSERT_TRUE(zoGetLastFileFailure(&pszCall, &nErrno, &pszPath));
  EXPECT_STREQ(pszCall, zoSysCallName(ZO_SYS_OPEN));
  EXPECT_EQ(nErrno, ENOENT);
  EXPECT_EQ(std::string(pszPath), Path("none"));
  zoFailSysCall(ZO_SYS_RENAME, 1, EACCES, FALSE);
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", Path("a.ini").c_str()));
  zoResetSysFaults();
  ASSERT_TRUE(zoGetLastFileFailure(&pszCall, &nErrno, &pszPath));
  EXPECT_STREQ(pszCall, zoSysCallName(ZO_SYS_RENAME));
  EXPECT_EQ(nErrno, EACCES);
  EXPECT_EQ(std::string(pszPath), Path("a.ini"));
  EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "v", Path("a.ini").c_str()));
  EXPECT_FALSE(zoGetLastFileFailure(NULL, NULL, NULL));
}

// A lock held too long says so: the lock call would block.
TEST_F(FileServiceTest, BusyFailureIsTheLockThatWouldBlock) {
  const std::string strPath = Path("f.dat");
  CFileTransaction holder, waiter;
  ASSERT_EQ(holder.Open(strPath.c_str(), 0), ZO_FILE_OK);
  std::thread other([&] { EXPECT_EQ(waiter.Open(strPath.c_str(), 20), ZO_FILE_BUSY); });
  other.join();
  const char* pszCall = NULL;
  int nErrno = 0;
  ASSERT_TRUE(waiter.GetLastFailure(&pszCall, &nErrno, NULL));
  EXPECT_STREQ(pszCall, zoSysCallName(ZO_SYS_LOCK));
  EXPECT_EQ(nErrno, EWOULDBLOCK);
  // The failure was the other thread's: this one's last operation worked.
  EXPECT_FALSE(zoGetLastFileFailure(NULL, NULL, NULL));
}

// As GetLastError: the report is of the last operation. One that works
// (an absent file read as empty included) leaves none.
// A reader that has the file open while a commit replaces it (without the
// lock: readers take none) neither fails the commit nor sees a mix: it reads
// the old bytes, and the file holds the new ones once the reader is done
// (Windows does not replace an open file: the replace waits for the reader).
TEST_F(FileServiceTest, CommitWhileAReaderHasTheFileOpenReplacesIt) {
  const std::string strPath = Path("r.dat");
  Put(strPath, "old bytes");
  CFileTransaction t;
  ASSERT_EQ(t.Open(strPath.c_str(), 0), ZO_FILE_OK);
  FILE* pReader = fopen(strPath.c_str(), "rb");
  ASSERT_NE(pReader, nullptr);
  std::atomic<bool> bCommitted(false);
  std::thread commit([&] {
    EXPECT_EQ(t.Commit("new bytes!", 10), ZO_FILE_OK);
    bCommitted = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  char sz[16] = {};
  EXPECT_EQ(fread(sz, 1, sizeof sz - 1, pReader), 9u);
  EXPECT_STREQ(sz, "old bytes");
  fclose(pReader);
  commit.join();
  EXPECT_TRUE(bCommitted);
  EXPECT_EQ(Get(strPath), "new bytes!");
  t.Close();
  EXPECT_EQ(List(), std::vector<std::string>{"r.dat"});
}

TEST_F(FileServiceTest, SuccessLeavesNoFailure) {
  CFileTransaction t;
  EXPECT_FALSE(t.GetLastFailure(NULL, NULL, NULL));
  ASSERT_NE(t.Open(Path("none/f.dat").c_str(), 0), ZO_FILE_OK);
  EXPECT_TRUE(t.GetLastFailure(NULL, NULL, NULL));
  EXPECT_TRUE(zoGetLastFileFailure(NULL, NULL, NULL));
  ASSERT_EQ(t.ReadOnly(Path("absent.dat").c_str()), ZO_FILE_OK);
  EXPECT_FALSE(t.GetLastFailure(NULL, NULL, NULL));
  EXPECT_FALSE(zoGetLastFileFailure(NULL, NULL, NULL));
}

}  // namespace
