// tests/platform/Profile_batch_test.cpp — CProfileBatch: reads and writes from
// memory, one write of the file on Commit(), nothing without it, and no key
// lost between threads or processes.
#include <signal.h>
#include <sys/stat.h>
#ifndef _WIN32  // the guarded children forked on POSIX
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "Portable.h"
#include "FileService.h"
#include "Mbcs.h"
#include "Profile.h"
#include "TestSeams.h"
#include "ini_test_support.h"

namespace {

// Sets the file lock's wait for the life of the object.
struct CLockWait {
  explicit CLockWait(int nWaitMs) : m_nOld(zoSetFileLockWait(nWaitMs)) {}
  ~CLockWait() { zoSetFileLockWait(m_nOld); }
  int m_nOld;  // the wait before
};

// Writes nCount keys "<prefix><i>", one batch each.
bool WriteKeys(const std::string& strFile, const std::string& strPrefix, int nCount) {
  bool bOk = true;
  for (int i = 0; i < nCount; ++i) {
    CProfileBatch batch(strFile.c_str());
    std::string strKey = strPrefix + std::to_string(i);
    bOk = batch.IsOpen() && WritePrivateProfileStringA("keys", strKey.c_str(), "1", strFile.c_str()) &&
          batch.Commit() && bOk;
  }
  return bOk;
}

// A writer process: args[2] keys "<args[1]><i>" into the file args[0], one
// batch each, every batch waiting up to a minute for the other writer's (on
// a loaded machine 1,000 of them may queue past the usual 5 seconds, which
// is not what the tests see).
ZO_CHILD_ROLE(KeyWriter) {
  CLockWait wait(60000);
  return WriteKeys(args[0], args[1], std::stoi(args[2])) ? 0 : 1;
}

// A process that takes the lock of the file args[0] and holds it until it is
// killed; it says it is ready once it has the lock.
ZO_CHILD_ROLE(LockHolder) {
  CFileTransaction file;
  if (file.Open(args[0].c_str(), 0) != ZO_FILE_OK) return 1;
  zotest::ChildReady();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

class ProfileBatchTest : public CIniTempDir {
 protected:
  // Runs fnBody in a child process that an alarm ends after 10 seconds, so
  // that a lock waiting for itself fails the test instead of hanging it.
  template <class F>
  void InGuardedChild(F fnBody) {
#ifdef _WIN32
    fnBody();  // no fork here: the test's own time limit is the guard
#else
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(10);
      fnBody();
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_FALSE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGALRM) << "a lock waited for itself";
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "status " << nStatus;
#endif
  }
  // TRUE when another thread could lock strPath now (it waits for nobody).
  static bool FreeForOtherThread(const std::string& strPath) {
    int nResult = ZO_FILE_IO;
    std::thread t([&] {
      CFileTransaction file;
      nResult = file.Open(strPath.c_str(), 0);
    });
    t.join();
    return nResult == ZO_FILE_OK;
  }
  void ExpectKeys(const std::string& strPrefix, int nCount) {
    int nMissing = 0;
    for (int i = 0; i < nCount; ++i)
      if (Read("keys", (strPrefix + std::to_string(i)).c_str()) != "1") ++nMissing;
    EXPECT_EQ(nMissing, 0) << strPrefix;
  }
};

TEST_F(ProfileBatchTest, ServesFromMemoryAndWritesOnceOnCommit) {
  const std::string strBefore = "; note\n[s]\nk=old\n";
  Put(m_strFile, strBefore);
  long nRenames = zoSysCallCount(ZO_SYS_RENAME);
  CProfileBatch batch(m_strFile.c_str());
  ASSERT_TRUE(batch.IsOpen());
  EXPECT_TRUE(batch.Existed());
  EXPECT_EQ(batch.GetFileSize(), strBefore.size());
  EXPECT_EQ(Read("s", "k"), "old");
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(Write("s", ("n" + std::to_string(i)).c_str(), "v"));
  ASSERT_TRUE(Write("s", "k", "new"));
  ASSERT_TRUE(Write("t", "x", "1"));
  ASSERT_TRUE(Write("t", "x", NULL));
  EXPECT_EQ(Read("s", "k"), "new") << "reads see the batch's writes";
  EXPECT_EQ(Read("s", "n99"), "v");
  EXPECT_EQ(Read("t", "x"), "<default>");
  EXPECT_EQ(Get(m_strFile), strBefore) << "nothing on disk before Commit";
  ASSERT_TRUE(batch.Commit());
  EXPECT_EQ(zoSysCallCount(ZO_SYS_RENAME) - nRenames, 1);
  std::string strAfter = Get(m_strFile);
  EXPECT_EQ(strAfter.substr(0, 17), "; note\n[s]\nk=new\n");
  EXPECT_NE(strAfter.find("n99=v\n[t]\n"), std::string::npos);
  EXPECT_FALSE(batch.Commit()) << "the batch has ended";
  EXPECT_TRUE(Write("s", "k", "direct")) << "after the batch, calls go to the file";
  EXPECT_EQ(Read("s", "k"), "direct");
}

// The batch is found by the file it names, however the path is spelled, and
// two batches of one thread each keep their own calls.
TEST_F(ProfileBatchTest, CallsReachTheirBatchUnderEverySpellingOfThePath) {
  std::string strOther = m_strDir + "/u.ini";
  std::string strWindows = m_strFile;
  for (char& c : strWindows)
    if (c == '/') c = '\\';
  Put(m_strFile, "");  // existing files: each batch locks its own file, not the folder
  Put(strOther, "");
  {
    CProfileBatch batch(strWindows.c_str());
    CProfileBatch batchOther(strOther.c_str());
    ASSERT_TRUE(batch.IsOpen());
    ASSERT_TRUE(batchOther.IsOpen());
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "windows", strWindows.c_str()));
      EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "other", strOther.c_str()));
      EXPECT_TRUE(WritePrivateProfileStringA("s", "p", "posix", m_strFile.c_str()));
    }
    EXPECT_EQ(Read("s", "k"), "windows");
    EXPECT_EQ(Read("s", "p"), "posix");
    EXPECT_EQ(Get(m_strFile), "") << "served from memory";
    EXPECT_EQ(Get(strOther), "");
    EXPECT_TRUE(batchOther.Commit());
    EXPECT_TRUE(batch.Commit());
  }
  EXPECT_EQ(Get(m_strFile), "[s]\r\nk=windows\r\np=posix\r\n");
  EXPECT_EQ(Get(strOther), "[s]\r\nk=other\r\n");
}

// Many keys added, changed, deleted and added again in one batch (the key
// index grows, and deletions move later keys of a probe run) read back as a
// plain map of the same edits says, in the batch and in the file.
TEST_F(ProfileBatchTest, ManyEditsInOneBatchReadBackAsAPlainMapSays) {
  Put(m_strFile, "[s]\nk0=file\nK1=file\n; k2=comment\n[t]\nk0=t\n");
  std::vector<std::string> arrExpected(4000, "<default>");
  arrExpected[0] = arrExpected[1] = "file";
  unsigned nSeed = 12345;
  auto fnNext = [&nSeed]() { return (nSeed = nSeed * 1103515245u + 12345u) >> 8; };
  {
    CProfileBatch batch(m_strFile.c_str());
    ASSERT_TRUE(batch.IsOpen());
    for (int nStep = 0; nStep < 20000; ++nStep) {
      int i = static_cast<int>(fnNext() % arrExpected.size());
      std::string strKey = ((fnNext() & 1) ? "K" : "k") + std::to_string(i);
      if (fnNext() % 4 == 0) {
        ASSERT_TRUE(Write("s", strKey.c_str(), NULL));
        arrExpected[i] = "<default>";
      } else {
        std::string strValue = "v" + std::to_string(nStep);
        ASSERT_TRUE(Write("s", strKey.c_str(), strValue.c_str()));
        arrExpected[i] = strValue;
      }
    }
    for (size_t i = 0; i < arrExpected.size(); ++i)
      ASSERT_EQ(Read("s", ("k" + std::to_string(i)).c_str()), arrExpected[i]) << i;
    EXPECT_EQ(Read("t", "k0"), "t");
    ASSERT_TRUE(batch.Commit());
  }
  for (size_t i = 0; i < arrExpected.size(); ++i)
    ASSERT_EQ(Read("s", ("K" + std::to_string(i)).c_str()), arrExpected[i]) << i;
  std::string strAfter = Get(m_strFile);
  EXPECT_NE(strAfter.find("; k2=comment\n"), std::string::npos);
  EXPECT_NE(strAfter.find("[t]\nk0=t\n"), std::string::npos);
}

// Reads in a batch that only reads: a look-up that follows the file's order
// must still give the first of two keys of one name, whatever their case
// and however far apart they are.
TEST_F(ProfileBatchTest, ReadOnlyBatchInFileOrderFindsTheFirstDuplicate) {
  struct CCase {
    const char* pszName;
    std::string strFile;
    std::vector<std::pair<const char*, const char*>> arrReads;  // key, value expected, in order
  };
  std::string strLong = "[s]\n";
  for (int i = 0; i < 3000; ++i) strLong += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  strLong += "KEY17=late\nkey2999=late\nafter=1\n";
  const CCase arrCases[] = {
      {"same spelling", "[s]\nk=1\nj=2\nk=3\n", {{"k", "1"}, {"j", "2"}, {"k", "1"}}},
      {"other case", "[s]\na=1\nb=2\nA=3\nc=4\n", {{"a", "1"}, {"b", "2"}, {"A", "1"}, {"c", "4"}}},
      {"sections interleaved", "[s]\nk=1\n[t]\nk=2\nk=3\n", {{"k", "1"}, {"k", "2"}, {"k", "2"}}},
      {"far apart", strLong, {{"key0", "0"}, {"key1", "1"}}},
  };
  for (const CCase& c : arrCases) {
    SCOPED_TRACE(c.pszName);
    Put(m_strFile, c.strFile);
    CProfileBatch batch(m_strFile.c_str());
    ASSERT_TRUE(batch.IsOpen());
    const char* pszSection = "s";
    for (const auto& read : c.arrReads) {
      EXPECT_EQ(Read(pszSection, read.first), read.second) << read.first;
      if (c.strFile.find("[t]") != std::string::npos) pszSection = "t";
    }
    if (c.strFile == strLong) {
      for (int i = 2; i < 3000; ++i) ASSERT_EQ(Read("s", ("key" + std::to_string(i)).c_str()), std::to_string(i)) << i;
      EXPECT_EQ(Read("s", "KEY17"), "17");
      EXPECT_EQ(Read("s", "after"), "1");
    }
  }
}

// Reads that go through a file in its order (as a load does) see edits,
// deletions and the first of two duplicate keys.
TEST_F(ProfileBatchTest, ReadsInFileOrderSeeEditsDeletionsAndTheFirstDuplicate) {
  std::string strFile = "[d]\n";
  for (int i = 0; i < 50; ++i) strFile += "k" + std::to_string(i) + "=d" + std::to_string(i) + "\n";
  strFile += "K25=later\n[u]\n";
  for (int i = 0; i < 50; ++i) strFile += "k" + std::to_string(i) + "=u" + std::to_string(i) + "\n";
  Put(m_strFile, strFile);
  CProfileBatch batch(m_strFile.c_str());
  ASSERT_TRUE(batch.IsOpen());
  auto fnExpect = [&](const char* pszSection, int nDeleted, int nEdited) {
    for (int i = 0; i < 50; ++i) {
      std::string strExpected = pszSection + std::to_string(i);
      if (i == nDeleted) strExpected = "<default>";
      if (i == nEdited) strExpected = "edited";
      EXPECT_EQ(Read(pszSection, ("k" + std::to_string(i)).c_str()), strExpected) << pszSection << i;
    }
  };
  for (const char* pszSection : {"d", "u"}) {
    fnExpect(pszSection, -1, -1);
    ASSERT_TRUE(Write(pszSection, "k10", NULL));
    fnExpect(pszSection, 10, -1);
    ASSERT_TRUE(Write(pszSection, "k20", "edited"));
    fnExpect(pszSection, 10, 20);
    ASSERT_TRUE(Write(pszSection, "k10", "back"));
    EXPECT_EQ(Read(pszSection, "k9"), pszSection + std::string("9"));
    EXPECT_EQ(Read(pszSection, "k10"), "back");
    EXPECT_EQ(Read(pszSection, "k11"), pszSection + std::string("11"));
  }
  EXPECT_EQ(Read("d", "K25"), "d25");
}

// A long walk in file order past a repeated name: once the first of the two
// lines is deleted, before the walk or in its middle, the repeat is the
// key's only line and is read.
TEST_F(ProfileBatchTest, WalkPastARepeatWhoseFirstLineIsDeleted) {
  std::string strFile = "[s]\n";
  for (int i = 0; i < 60; ++i) strFile += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  strFile += "K3=repeat\nlast=1\n";
  for (int nDeleteAt : {0, 40}) {
    SCOPED_TRACE(nDeleteAt);
    Put(m_strFile, strFile);
    CProfileBatch batch(m_strFile.c_str());
    ASSERT_TRUE(batch.IsOpen());
    for (int i = 0; i < 60; ++i) {
      if (i == nDeleteAt) {
        ASSERT_TRUE(Write("s", "k3", NULL));
      }
      const std::string strExpected = (i == 3 && nDeleteAt == 0) ? "repeat" : std::to_string(i);
      EXPECT_EQ(Read("s", ("k" + std::to_string(i)).c_str()), strExpected) << i;
    }
    EXPECT_EQ(Read("s", "K3"), "repeat");
    EXPECT_EQ(Read("s", "last"), "1");
  }
}

// Reads in file order inside a batch give what the same reads give one by
// one outside it (each of which finds its key afresh), in sections of many
// lines whose names repeat at random distances and in any case.
TEST_F(ProfileBatchTest, ReadsInFileOrderAgreeWithSingleReads) {
  std::mt19937 rng(20261222);
  for (int nRound = 0; nRound < 6; ++nRound) {
    SCOPED_TRACE(nRound);
    const int nLines = 80 + nRound * 40;
    // The first 40 names are new; after them, some rounds repeat names.
    std::string strFile = "[s]\n";
    std::vector<std::string> arrKeys;
    for (int i = 0; i < nLines; ++i) {
      const bool bRepeat = nRound % 2 == 1 && i >= 40 && rng() % 3 == 0;
      std::string strKey = "n" + std::to_string(bRepeat ? static_cast<int>(rng() % i) : i);
      if (rng() % 4 == 0) strKey[0] = 'N';
      arrKeys.push_back(strKey);
      strFile += strKey + "=" + std::to_string(i) + "\n";
    }
    Put(m_strFile, strFile);
    std::vector<std::string> arrSingle;
    for (const std::string& strKey : arrKeys) arrSingle.push_back(Read("s", strKey.c_str()));
    CProfileBatch batch(m_strFile.c_str());
    ASSERT_TRUE(batch.IsOpen());
    for (size_t i = 0; i < arrKeys.size(); ++i) ASSERT_EQ(Read("s", arrKeys[i].c_str()), arrSingle[i]) << i;
  }
}

TEST_F(ProfileBatchTest, DestroyedWithoutCommitChangesNothing) {
  Put(m_strFile, "[s]\r\nk=old\r\n");
  ino_t nInode = Inode(m_strFile);
  {
    CProfileBatch batch(m_strFile.c_str());
    ASSERT_TRUE(Write("s", "k", "new"));
    ASSERT_TRUE(Write("s", NULL, NULL));
  }
  EXPECT_EQ(Get(m_strFile), "[s]\r\nk=old\r\n");
  EXPECT_EQ(Inode(m_strFile), nInode);
  EXPECT_EQ(List().size(), 1u);
  m_strFile = m_strDir + "/new.ini";
  {
    CProfileBatch batch(m_strFile.c_str());
    ASSERT_TRUE(batch.IsOpen());
    EXPECT_FALSE(batch.Existed());
    ASSERT_TRUE(Write("s", "k", "new"));
  }
  EXPECT_FALSE(Exists(m_strFile));
}

// A read that gives a value cut at the NUL byte it holds marks the batch, so
// that a reader that writes back what it read can tell; reads of other
// keys, of a NUL in a line that is no value of theirs, or a miss do not.
// The mark changes nothing else: the batch still commits.
TEST_F(ProfileBatchTest, ReadOfAValueHoldingANulByteMarksTheBatch) {
  const std::string strNul(1, '\0');
  Put(m_strFile,
      "[s]\r\nk=plain\r\nnul=ab" + strNul + "cd\r\nend=" + strNul + "\r\nx" + strNul + "y\r\n[t]\r\nq=1\r\n");
  {
    CProfileBatch batch(m_strFile.c_str());
    ASSERT_TRUE(batch.IsOpen());
    EXPECT_EQ(Read("s", "k"), "plain");
    EXPECT_EQ(Read("t", "q"), "1");
    EXPECT_EQ(Read("s", "missing"), "<default>");
    EXPECT_EQ(Read("s", "x"), "<default>") << "a line without '=' is no key";
    EXPECT_FALSE(batch.HasCutValue());
    EXPECT_EQ(Read("s", "nul"), "ab");
    EXPECT_TRUE(batch.HasCutValue());
    EXPECT_EQ(Read("s", "k"), "plain");
    EXPECT_TRUE(batch.HasCutValue()) << "the mark stays for the batch";
    EXPECT_FALSE(batch.HasFailed());
    ASSERT_TRUE(Write("t", "q", "2"));
    EXPECT_TRUE(batch.Commit());
  }
  {
    CProfileBatch batch(m_strFile.c_str());
    EXPECT_EQ(Read("s", "end"), "") << "a value of a NUL alone reads as empty";
    EXPECT_TRUE(batch.HasCutValue());
  }
  CProfileBatch batch(m_strFile.c_str());
  EXPECT_FALSE(batch.HasCutValue()) << "a new batch starts unmarked";
  EXPECT_NE(Get(m_strFile).find("\r\nnul=ab" + strNul + "cd\r\n"), std::string::npos) << "the line is kept";
}

TEST_F(ProfileBatchTest, RefusedWriteMakesCommitFail) {
  Put(m_strFile, "[s]\nk=old\n");
  CProfileBatch batch(m_strFile.c_str());
  ASSERT_TRUE(Write("s", "k", "new"));
  EXPECT_FALSE(Write("s", "bad=key", "v"));
  EXPECT_FALSE(batch.Commit());
  EXPECT_EQ(Get(m_strFile), "[s]\nk=old\n");
}

// A write that cannot reach the file is never reported as written. The
// file becomes a folder while the batch is open: with the INI engine the
// writes are in memory and the commit fails, changing nothing; with
// kernel32's functions each write goes to the file at once, so the write
// itself fails, the batch with it, and the commit says that the file may
// have changed (the writes before were made).
TEST_F(ProfileBatchTest, WriteThatCannotReachTheFileIsNoSuccess) {
  Put(m_strFile, "[s]\r\nk=old\r\n");
  CProfileBatch batch(m_strFile.c_str());
  ASSERT_TRUE(batch.IsOpen());
  ASSERT_TRUE(Write("s", "k", "new"));
  ASSERT_TRUE(std::filesystem::remove(m_strFile));
  ASSERT_TRUE(std::filesystem::create_directory(m_strFile));
#ifdef ZO_KERNEL32_PROFILE
  EXPECT_FALSE(Write("s", "k2", "v"));
  EXPECT_TRUE(batch.HasFailed());
  EXPECT_FALSE(Write("s", "k3", "v"));  // the batch has failed for good
  EXPECT_FALSE(batch.Commit());
  EXPECT_TRUE(batch.MayHaveWritten());
#else
  EXPECT_TRUE(Write("s", "k2", "v"));
  EXPECT_FALSE(batch.Commit());
  EXPECT_FALSE(batch.MayHaveWritten());
#endif
  EXPECT_TRUE(std::filesystem::is_directory(m_strFile));
  EXPECT_EQ(List(), std::vector<std::string>{"t.ini"});
}

// Keys of the form k<digit> are the writer's.
BOOL OwnKey(const char* pchKey, size_t nKey, void* /*pContext*/) {
  return nKey == 2 && pchKey[0] == 'k' && pchKey[1] >= '0' && pchKey[1] <= '9' ? TRUE : FALSE;
}

// DropUnwritten deletes the writer's keys of the section that the batch did
// not write (a write of the same value counts as written); other keys,
// comments and other sections stay; a section left without keys goes, its
// comments staying.
TEST_F(ProfileBatchTest, DropUnwrittenDeletesTheWritersUntouchedKeys) {
  const struct {
    const char* pszWhat;
    std::string strBefore;
    std::string strAfter;
  } arrCases[] = {
      {"stale keys of the writer go", "[s]\nk1=1\nk2=2\nnote=n\n; c\nk3=3\n[t]\nk4=4\n",
       "[s]\nk1=x\nk2=2\nnote=n\n; c\n[t]\nk4=4\n"},
      {"a duplicate of a key written goes", "[s]\nk1=1\nk2=2\nk1=dup\n", "[s]\nk1=x\nk2=2\n"},
      {"a section left without keys goes, not its comments", "[t]\nj=1\n[u]\n; about u\nk5=5\n[v]\n",
       "[t]\nj=1\n; about u\n[v]\n"},
  };
  for (const auto& c : arrCases) {
    Put(m_strFile, c.strBefore);
    CProfileBatch batch(m_strFile.c_str());
    if (c.strBefore.find("[s]") != std::string::npos) {
      ASSERT_TRUE(Write("s", "k1", "x"));
      ASSERT_TRUE(Write("s", "k2", "2"));
    }
    EXPECT_TRUE(batch.DropUnwritten("s", OwnKey, NULL)) << c.pszWhat;
    EXPECT_TRUE(batch.DropUnwritten("u", OwnKey, NULL)) << c.pszWhat;
    EXPECT_TRUE(batch.DropUnwritten("absent", OwnKey, NULL)) << c.pszWhat;
    EXPECT_TRUE(batch.Commit()) << c.pszWhat;
    EXPECT_EQ(Get(m_strFile), c.strAfter) << c.pszWhat;
  }
  // Not in a file the batch may not write: the batch fails.
  Put(m_strFile, "\xFE\xFF");
  CProfileBatch batch(m_strFile.c_str());
  EXPECT_FALSE(batch.DropUnwritten("s", OwnKey, NULL));
  EXPECT_TRUE(batch.HasFailed());
}

// A batch opened under one code page and read under another matches
// names under the one active at each call.
TEST_F(ProfileBatchTest, NamesMatchUnderTheCodePageOfEachCall) {
  Put(m_strFile, "[s]\nk\x83\x41=1\nk\x83\x61=2\n");
  CProfileBatch batch(m_strFile.c_str());
  EXPECT_EQ(Read("s", "k\x83\x61"), "1") << "65001: one name, the first line";
  ASSERT_EQ(_setmbcp(932), 0);
  EXPECT_EQ(Read("s", "k\x83\x61"), "2") << "932: two names";
  EXPECT_EQ(Read("S", "K\x83\x41"), "1");
  ASSERT_TRUE(Write("s", "k\x83\x61", "3"));
  ASSERT_EQ(_setmbcp(65001), 0);
  EXPECT_EQ(Read("s", "k\x83\x61"), "1");
  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(Get(m_strFile), "[s]\nk\x83\x41=1\nk\x83\x61=3\n");
}

TEST_F(ProfileBatchTest, CommitWithoutChangeWritesNothing) {
  Put(m_strFile, "[s]\nk=v\n");
  ino_t nInode = Inode(m_strFile);
  CProfileBatch batch(m_strFile.c_str());
  ASSERT_TRUE(Write("s", "k", "v"));
  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(Inode(m_strFile), nInode);
}

TEST_F(ProfileBatchTest, UnreadablePathFailsTheBatchAndItsCalls) {
  m_strFile = m_strDir;  // a folder
  CProfileBatch batch(m_strFile.c_str());
  EXPECT_FALSE(batch.IsOpen());
  EXPECT_FALSE(Write("s", "k", "v"));
  EXPECT_EQ(Read("s", "k"), "<default>");
  EXPECT_FALSE(batch.Commit());
  m_strFile = m_strDir + "/missing/t.ini";
  CProfileBatch batch2(m_strFile.c_str());
  EXPECT_FALSE(batch2.IsOpen());
}

// Another process holds the file's lock and does not let go: a batch and a
// plain write give up after their bounded wait (shortened here from its 5
// seconds) instead of hanging, and the file is left as it was.
TEST_F(ProfileBatchTest, LockHeldByAHungProcessFailsInsteadOfHanging) {
  CLockWait wait(100);
  EXPECT_EQ(wait.m_nOld, 5000);
  ASSERT_TRUE(Write("s", "k", "old"));
  const std::string strBefore = Get(m_strFile);
  zotest::CChildProcess holder;
  ASSERT_TRUE(holder.Start("LockHolder", {m_strFile}));
  ASSERT_TRUE(holder.WaitReady()) << "the child could not take the lock: " << holder.Wait();
  {
    CProfileBatch batch(m_strFile.c_str());
    EXPECT_FALSE(batch.IsOpen());
  }
  EXPECT_FALSE(Write("s", "k", "new"));
  holder.Kill();
  EXPECT_EQ(zotest::kChildKilled, holder.Wait());
  EXPECT_EQ(strBefore, Get(m_strFile));
  EXPECT_TRUE(Write("s", "k", "new")) << "the lock is free again once its holder is gone";
}

TEST_F(ProfileBatchTest, SecondBatchOfOneThreadOnOnePathDoesNotWaitForItself) {
  CProfileBatch outer(m_strFile.c_str());
  ASSERT_TRUE(outer.IsOpen());
  CProfileBatch inner(m_strFile.c_str());
  EXPECT_FALSE(inner.IsOpen());
  ASSERT_TRUE(Write("s", "k", "v"));
  EXPECT_FALSE(inner.Commit());
  EXPECT_TRUE(outer.Commit());
  EXPECT_EQ(Get(m_strFile), "[s]\r\nk=v\r\n");
}

TEST_F(ProfileBatchTest, BatchesOfOneThreadOnFilesOfOneFolderDoNotWaitForEachOther) {
  // Each case opens its batches in order on one thread, a file absent or
  // present, then commits them in the order given; none may wait for another.
  struct CCase {
    const char* pszName;
    std::vector<bool> arrExists;      // does batch i's file exist beforehand
    std::vector<int> arrCommitOrder;  // the batches committed, in this order
  };
  const CCase arrCases[] = {
      {"two absent, first commits first", {false, false}, {0, 1}},
      {"two absent, second commits first", {false, false}, {1, 0}},
      {"absent then present", {false, true}, {0, 1}},
      {"present then absent", {true, false}, {1, 0}},
      {"three absent, middle first", {false, false, false}, {1, 0, 2}},
      {"absent, present, absent", {false, true, false}, {2, 1, 0}},
  };
  for (const CCase& c : arrCases) {
    SCOPED_TRACE(c.pszName);
    std::string strDir = m_strDir + "/" + std::to_string(&c - arrCases);
    ASSERT_TRUE(std::filesystem::create_directory(strDir));
    std::vector<std::string> arrPaths;
    for (size_t i = 0; i < c.arrExists.size(); ++i) {
      arrPaths.push_back(strDir + "/f" + std::to_string(i) + ".ini");
      if (c.arrExists[i]) Put(arrPaths.back(), "[s]\nold=1\n");
    }
    InGuardedChild([&] {
      std::vector<std::unique_ptr<CProfileBatch>> arrBatches;
      for (size_t i = 0; i < arrPaths.size(); ++i) {
        arrBatches.emplace_back(new CProfileBatch(arrPaths[i].c_str()));
        ASSERT_TRUE(arrBatches.back()->IsOpen()) << i;
        EXPECT_TRUE(WritePrivateProfileStringA("s", "k", std::to_string(i).c_str(), arrPaths[i].c_str()));
      }
      // An absent file's lock is one of its own path (a name lock beside it
      // on POSIX): the folder is never locked.
      EXPECT_TRUE(FreeForOtherThread(strDir + "/other.ini")) << "another file of the folder";
      for (size_t n = 0; n < c.arrCommitOrder.size(); ++n) {
        int i = c.arrCommitOrder[n];
        EXPECT_TRUE(arrBatches[i]->Commit()) << i;
        EXPECT_TRUE(FreeForOtherThread(arrPaths[i])) << "batch " << i << " ended";
        // While batches of absent files live, other threads may still make
        // other files of the folder.
        EXPECT_TRUE(FreeForOtherThread(strDir + "/other.ini")) << "after " << i;
        // A new absent file of the folder can still be batched on this thread.
        CProfileBatch late((strDir + "/late.ini").c_str());
        EXPECT_TRUE(late.IsOpen()) << "after " << i;
      }
      arrBatches.clear();
      for (size_t i = 0; i < arrPaths.size(); ++i) {
        std::string strExpected = c.arrExists[i] ? "[s]\nold=1\nk=" : "[s]\r\nk=";
        strExpected += std::to_string(i) + (c.arrExists[i] ? "\n" : "\r\n");
        EXPECT_EQ(Get(arrPaths[i]), strExpected) << i;
      }
    });
  }
}

TEST_F(ProfileBatchTest, SameFileUnderAnotherNameOnOneThreadFailsAtOnce) {
  ZO_POSIX_ONLY("symbolic links");
#ifndef _WIN32
  // A symbolic link names the batch's own file: a second lock of it by the
  // same thread would wait for itself, so it is refused, present or absent.
  for (bool bExists : {false, true}) {
    SCOPED_TRACE(bExists ? "present" : "absent");
    std::string strLink = m_strDir + "/link.ini";
    unlink(m_strFile.c_str());
    unlink(strLink.c_str());
    if (bExists) Put(m_strFile, "[s]\nk=1\n");
    ASSERT_EQ(symlink("t.ini", strLink.c_str()), 0);
    InGuardedChild([&] {
      CProfileBatch batch(m_strFile.c_str());
      ASSERT_TRUE(batch.IsOpen());
      {
        CProfileBatch second(strLink.c_str());
        EXPECT_FALSE(second.IsOpen());
      }
      EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "2", strLink.c_str()));
      EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "3", m_strFile.c_str()));
      EXPECT_TRUE(batch.Commit());
      EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "4", strLink.c_str()));
    });
    char szBuf[8];
    GetPrivateProfileStringA("s", "k", "", szBuf, sizeof szBuf, m_strFile.c_str());
    EXPECT_STREQ(szBuf, "4");
  }
#endif
}

TEST_F(ProfileBatchTest, BatchesOfTwoThreadsLoseNoKey) {
  // Each batch waits for the other writer's; on a loaded machine 1,000 of
  // them may queue past the usual 5 seconds, which is not what this tests.
  CLockWait wait(60000);
  const int nKeys = 1000;
  bool bOkA = false, bOkB = false;
  std::thread a([&] { bOkA = WriteKeys(m_strFile, "a", nKeys); });
  std::thread b([&] { bOkB = WriteKeys(m_strFile, "b", nKeys); });
  a.join();
  b.join();
  EXPECT_TRUE(bOkA);
  EXPECT_TRUE(bOkB);
  ExpectKeys("a", nKeys);
  ExpectKeys("b", nKeys);
  EXPECT_EQ(List().size(), 1u);
}

TEST_F(ProfileBatchTest, BatchesOfTwoProcessesLoseNoKey) {
  const int nKeys = 1000;
  zotest::CChildProcess arrWriters[2];
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(arrWriters[i].Start("KeyWriter", {m_strFile, i == 0 ? "p" : "q", std::to_string(nKeys)}));
  for (zotest::CChildProcess& writer : arrWriters) EXPECT_EQ(0, writer.Wait());
  ExpectKeys("p", nKeys);
  ExpectKeys("q", nKeys);
  EXPECT_EQ(List().size(), 1u);
}

}  // namespace
