// tests/reliability/hostile_test.cpp — files and neighbours that mean harm:
// a link planted in a shared folder, a read-only data file, files crafted
// to make a load slow or large, and a writer that stalls while it creates
// a file. Each case checks the result, the bytes of every file involved and,
// for the crafted files, that the load ends in a child given a generous
// limit of time and memory (never a tight timing).
#include <sys/stat.h>
#ifdef _WIN32
#include <process.h>
#else  // planted links, flock
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FileBytes.h"
#include "HostileFiles.h"
#include "Portable.h"
#include "Profile.h"
#include "ReliabilitySupport.h"
#include "TestSeams.h"
#include "TestJournal.h"

namespace {

namespace fs = std::filesystem;

using zotest::Backend;
using zotest::CTestStore;
using zotest::ReadBytes;
using zotest::WriteBytes;

#ifndef _WIN32
// A user and group id no account of the machine has: the planting neighbour.
const uid_t kStranger = 54321;

// The target of the link at strPath, or "" when it is none.
std::string LinkTarget(const std::string& strPath) {
  char sz[4096];
  ssize_t n = readlink(strPath.c_str(), sz, sizeof sz);
  return n < 0 ? std::string() : std::string(sz, static_cast<size_t>(n));
}
#endif

// Every writer gives each write a value of its own, so that a write that
// went through changes the file's bytes.
int g_nWrite = 0;

// The writers of a data file, each writing strFolder + "N" + strName: a
// store's save in each back end, a journal's flush and a profile write.
// Each gives 1 when its write reached the file, 0 when it did not.
struct SWriter {
  const char* pszName;
  int (*pfnWrite)(const std::string& strFolder, const std::string& strName);
};

int StoreSave(Backend backend, const std::string& strFolder, const std::string& strName) {
  CTestStore store(backend);
  store.SetAutoSave(FALSE);
  store.fnLoad(strFolder.c_str(), strName.c_str());
  // A file the store may not read (a refused link) fails the set already.
  if (store.fnSetInt("written", ++g_nWrite) != 1) return 0;
  return store.fnSave();
}

const SWriter kWriters[] = {
    {"INI store save", [](const std::string& strFolder,
                          const std::string& strName) { return StoreSave(Backend::Ini, strFolder, strName); }},
    {"container store save",
     [](const std::string& strFolder, const std::string& strName) {
       return StoreSave(Backend::Container, strFolder, strName);
     }},
    {"journal flush",
     [](const std::string& strFolder, const std::string& strName) {
       zotest::CTestJournal journal;
       journal.initTimeBomb(strFolder.c_str(), strName.c_str(), 60);
       journal.fnAddBombString(zorel::LineTime(9), ("line " + std::to_string(++g_nWrite)).c_str());
       journal.fnUpdateData();
       return journal.Pending() == 0 ? 1 : 0;
     }},
    {"profile write",
     [](const std::string& strFolder, const std::string& strName) {
       return static_cast<int>(WritePrivateProfileStringA("s", "k", std::to_string(++g_nWrite).c_str(),
                                                          (strFolder + "N" + strName).c_str()));
     }},
};

class HostileLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    zorel::UseUtc();
    ZO_POSIX_ONLY("symbolic links, their owners and sticky folders");
#ifndef _WIN32
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's link takes root";
#endif
  }
  zotest::CTempDir m_dir;
};

// A link at the data file is followed only where the kernel's
// protected-links rule would follow it: in a sticky folder anyone may
// write, only a link of the caller or of the folder's owner.
TEST_F(HostileLinkTest, LinkInASharedFolderIsFollowedOnlyWhenItsOwnerMayBeTrusted) {
#ifndef _WIN32
  const struct {
    const char* pszWhat;
    mode_t nFolderMode;  // the folder holding the link
    uid_t nFolderOwner;
    uid_t nLinkOwner;
    bool bFollowed;
  } cases[] = {
      {"a stranger's link in a shared folder", 01777, 0, kStranger, false},
      {"the caller's own link in a shared folder", 01777, 0, 0, true},
      {"the folder owner's link in a shared folder", 01777, kStranger, kStranger, true},
      {"a stranger's link in a sticky folder only its owner writes", 01755, 0, kStranger, true},
      {"a stranger's link in a folder anyone writes, not sticky", 0777, 0, kStranger, true},
  };
  const std::string strVictim = m_dir.File("Nvictim");
  for (const auto& tc : cases) {
    for (const SWriter& writer : kWriters) {
      SCOPED_TRACE(std::string(tc.pszWhat) + ", " + writer.pszName);
      // The victim: a file of the writer's own kind, so that a write
      // through the link would succeed.
      std::filesystem::remove(strVictim);
      ASSERT_EQ(1, writer.pfnWrite(m_dir.Dir(), "victim"));
      const std::string strOld = ReadBytes(strVictim);
      const std::string strShared = m_dir.File("shared");
      std::filesystem::remove_all(strShared);
      ASSERT_EQ(0, mkdir(strShared.c_str(), 0700));
      ASSERT_EQ(0, chmod(strShared.c_str(), tc.nFolderMode));
      ASSERT_EQ(0, chown(strShared.c_str(), tc.nFolderOwner, tc.nFolderOwner));
      const std::string strLink = strShared + "/Nsettings";
      ASSERT_EQ(0, symlink(strVictim.c_str(), strLink.c_str()));
      ASSERT_EQ(0, lchown(strLink.c_str(), tc.nLinkOwner, tc.nLinkOwner));

      const int nResult = writer.pfnWrite(strShared + "/", "settings");
      EXPECT_EQ(strVictim, LinkTarget(strLink)) << "the link itself stays";
      if (tc.bFollowed) {
        EXPECT_EQ(1, nResult);
        EXPECT_NE(strOld, ReadBytes(strVictim));
      } else {
        EXPECT_EQ(0, nResult);
        EXPECT_EQ(strOld, ReadBytes(strVictim));
      }
      // Nothing else was made in the shared folder.
      size_t nNames = 0;
      for (const auto& entry : std::filesystem::directory_iterator(strShared)) {
        (void)entry;
        nNames++;
      }
      EXPECT_EQ(1u, nNames);
    }
  }
#endif
}

// A data file no one may write is not replaced, though the folder would
// let a rename replace it: the write fails with 0 and the file keeps its
// bytes and its mode. Root too, whom the kernel would let write it. Windows
// has one such mode, the read-only attribute.
TEST(HostileReadOnlyTest, ReadOnlyDataFileIsNotReplaced) {
  zorel::UseUtc();
#ifdef _WIN32
  const fs::perms kModes[] = {fs::perms::owner_read};
#else
  const fs::perms kModes[] = {fs::perms(0444), fs::perms(0400), fs::perms::none};
#endif
  const fs::perms kWritable = fs::perms::owner_read | fs::perms::owner_write;
  for (const SWriter& writer : kWriters) {
    for (fs::perms nMode : kModes) {
      SCOPED_TRACE(std::string(writer.pszName) + ", mode " + std::to_string(static_cast<int>(nMode)));
      zotest::CTempDir dir;
      const std::string strFile = dir.File("Nsettings");
      ASSERT_EQ(1, writer.pfnWrite(dir.Dir(), "settings"));
      const std::string strOld = ReadBytes(strFile);
      fs::permissions(strFile, nMode);
      const fs::perms nSet = fs::status(strFile).permissions();
      ASSERT_EQ(fs::perms::none, nSet & fs::perms::owner_write);
      EXPECT_EQ(0, writer.pfnWrite(dir.Dir(), "settings"));
      EXPECT_EQ(nSet, fs::status(strFile).permissions());
      fs::permissions(strFile, kWritable);
      EXPECT_EQ(strOld, ReadBytes(strFile));
      EXPECT_EQ(std::vector<std::string>{"Nsettings"}, dir.Names());
    }
  }
}

// --- A writer that stalls while it makes a new file ------------------------------

// Waits for the file strPath to appear, polling: false after five minutes.
bool WaitForFile(const std::string& strPath) {
  for (int i = 0; i < 30000; i++) {
    if (zotest::FileExists(strPath)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Opens a batch on the new file args[0], writes one value, says it is
// ready and stalls, its commit not yet made, until the file args[1]
// appears; then commits.
ZO_CHILD_ROLE(StalledWriter) {
  const std::string& strStalled = args.at(0);
  CProfileBatch batch(strStalled.c_str());
  if (!batch.IsOpen() || !WritePrivateProfileStringA("s", "k", "stalled", strStalled.c_str())) return 2;
  zotest::ChildReady();
  if (!WaitForFile(args.at(1))) return 3;  // stalls here
  return batch.Commit() ? 0 : 4;
}

// Every writer of another file of the folder args[0], new and old, then a
// write of the stalled file args[1] itself given a short wait: the number of
// other writes that failed, plus 100 when the stalled file's went through.
ZO_CHILD_ROLE(OtherWriters) {
  zorel::UseUtc();
  g_nWrite = 1000;  // values none of the parent's writes gave
  const std::string& strFolder = args.at(0);
  int nFailed = 0;
  for (const SWriter& writer : kWriters) {
    nFailed += writer.pfnWrite(strFolder, std::string("new ") + writer.pszName) == 1 ? 0 : 1;
    nFailed += writer.pfnWrite(strFolder, std::string("old ") + writer.pszName) == 1 ? 0 : 1;
  }
  zoSetFileLockWait(200);
  if (WritePrivateProfileStringA("s", "k", "other", args.at(1).c_str())) nFailed += 100;
  return nFailed;
}

// A writer that stops while it makes a new file (its batch open, its commit
// not yet made) holds the lock of that file's name alone: every writer of
// another file of the folder, new or old, goes on at once, and only a
// writer of the same new file waits for it. Its own commit, once it goes
// on, makes its file.
TEST(HostileStallTest, StalledWriterOfANewFileBlocksNoOtherFileOfItsFolder) {
  zorel::UseUtc();
  zotest::CTempDir dir;
  const std::string strStalled = dir.File("Nstalled.ini");
  const std::string strGo = dir.File("go");
  for (const SWriter& writer : kWriters) ASSERT_EQ(1, writer.pfnWrite(dir.Dir(), std::string("old ") + writer.pszName));
  zotest::CChildProcess stalled;
  ASSERT_TRUE(stalled.Start("StalledWriter", {strStalled, strGo}));
  ASSERT_TRUE(stalled.WaitReady());
  // The others, in a child given a minute: every write of another file
  // succeeds (none waits out the five seconds a lock is waited for), and a
  // write of the stalled file itself gives up after its wait.
  EXPECT_EQ(0, zotest::RunChild("OtherWriters", {dir.Dir(), strStalled}, nullptr, 60000))
      << "writes of other files that failed (100: the stalled file's own went through)";
  EXPECT_FALSE(zotest::FileExists(strStalled));
  WriteBytes(strGo, "");
  EXPECT_EQ(0, stalled.Wait());
  EXPECT_EQ("[s]\r\nk=stalled\r\n", ReadBytes(strStalled));
  // Nothing is left of the locks.
  for (const std::string& strName : dir.Names()) EXPECT_EQ(std::string::npos, strName.find(".tmp")) << strName;
}

// --- Temporary files of writers killed before their rename --------------------

long SelfPid() {
#ifdef _WIN32
  return _getpid();
#else
  return getpid();
#endif
}

// Writes this process's id to the file args[0].
ZO_CHILD_ROLE(WritePid) {
  WriteBytes(args.at(0), std::to_string(SelfPid()));
  return 0;
}
// The same, then says it is ready and runs until it is killed.
ZO_CHILD_ROLE(WritePidAndRun) {
  WriteBytes(args.at(0), std::to_string(SelfPid()));
  zotest::ChildReady();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// A file held the way a writer holds its temporary file, for as long as
// the object lives: locked (POSIX), open (Windows).
class CHeldFile {
 public:
  explicit CHeldFile(const std::string& strPath) {
#ifdef _WIN32
    m_pFile = fopen(strPath.c_str(), "rb");
    EXPECT_NE(nullptr, m_pFile) << strPath;
#else
    m_fd = open(strPath.c_str(), O_RDONLY);
    EXPECT_EQ(0, flock(m_fd, LOCK_EX)) << strPath;
#endif
  }
  ~CHeldFile() {
#ifdef _WIN32
    if (m_pFile != nullptr) fclose(m_pFile);
#else
    if (m_fd >= 0) close(m_fd);
#endif
  }
  CHeldFile(const CHeldFile&) = delete;
  CHeldFile& operator=(const CHeldFile&) = delete;

 private:
#ifdef _WIN32
  FILE* m_pFile = nullptr;
#else
  int m_fd = -1;
#endif
};

// The temporary files that writers no longer running left in a folder go
// with the next save there (of any file of the folder); those of writers
// that may still run, or that are held (locked, open), stay, and so does
// everything else.
TEST(HostileTempTest, StaleTemporaryFilesGoWithTheNextSave) {
  zorel::UseUtc();
  // A process id that no process has: a child that has ended; and one of
  // a child that runs.
  zotest::CTempDir dirPid;
  ASSERT_EQ(0, zotest::RunChild("WritePid", {dirPid.File("dead")}));
  const std::string strDead = ReadBytes(dirPid.File("dead"));
  ASSERT_FALSE(strDead.empty());
  zotest::CChildProcess running;
  ASSERT_TRUE(running.Start("WritePidAndRun", {dirPid.File("alive")}));
  ASSERT_TRUE(running.WaitReady());
  const std::string strAlive = ReadBytes(dirPid.File("alive"));
  ASSERT_FALSE(strAlive.empty());
  const std::string strSelf = std::to_string(SelfPid());
  const struct {
    const char* pszWhat;
    std::string strName;
    bool bHeld;  // held by this test while the save runs
    bool bRemoved;
  } cases[] = {
      {"a dead writer's, of the file saved", ".Nstore." + strDead + ".3.tmp", false, true},
      {"a dead writer's, of another file", ".Nother.ini." + strDead + ".12.tmp", false, true},
      {"a dead writer's, still held", ".Nlocked." + strDead + ".1.tmp", true, false},
      {"a running process's", ".Nstore." + strAlive + ".5.tmp", false, false},
      {"this process's own", ".Nstore." + strSelf + ".99.tmp", false, false},
      {"no temporary file's name", ".Nstore.x" + strDead + ".3.tmp", false, false},
      {"no serial", ".Nstore." + strDead + "..tmp", false, false},
      {"another extension", ".Nstore." + strDead + ".3.bak", false, false},
  };
  for (Backend backend : {Backend::Ini, Backend::Container}) {
    SCOPED_TRACE(zotest::BackendName(backend));
    zotest::CTempDir dir;
    std::vector<std::unique_ptr<CHeldFile>> arrHeld;
    for (const auto& tc : cases) {
      WriteBytes(dir.File(tc.strName), "half written");
      if (tc.bHeld) arrHeld.emplace_back(new CHeldFile(dir.File(tc.strName)));
    }
    EXPECT_EQ(1, StoreSave(backend, dir.Dir(), "store"));
    arrHeld.clear();
    for (const auto& tc : cases) EXPECT_EQ(!tc.bRemoved, zotest::FileExists(dir.File(tc.strName))) << tc.pszWhat;
    EXPECT_TRUE(zotest::FileExists(dir.File("Nstore")));

    // A folder the sweep cannot read changes nothing of the save's result.
    const std::string strStale = dir.File(cases[0].strName);
    WriteBytes(strStale, "half written");
    zoFailSysCall(ZO_SYS_OPENDIR, 1, EACCES, TRUE);
    EXPECT_EQ(1, StoreSave(backend, dir.Dir(), "store"));
    EXPECT_TRUE(zoSysFaultPending(ZO_SYS_OPENDIR) == FALSE);
    zoResetSysFaults();
    EXPECT_TRUE(zotest::FileExists(strStale));
  }
}

// --- Crafted files --------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define ZO_HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZO_HOSTILE_SANITIZED 1
#endif
#endif

// Loads the crafted file "crafted" of the folder args[1] in back end
// args[0] and asks for a value: the exit code tells the result (10 loaded,
// 11 refused), and the file args[2] gets the resident KiB the load added
// at its peak (-1 when the platform does not tell).
ZO_CHILD_ROLE(LoadCrafted) {
  const Backend backend = static_cast<Backend>(std::stoi(args.at(0)));
  const long nBeforeKb = zotest::SelfMemoryMarkKb();
  int nCode;
  {
    CTestStore store(backend);
    store.SetAutoSave(FALSE);
    store.fnLoad(args.at(1).c_str(), "crafted");
    nCode = store.fnInternalLoad() == 1 ? 10 : 11;
  }
  const long nPeakKb = zotest::SelfPeakKb();
  WriteBytes(args.at(2), std::to_string(nBeforeKb < 0 || nPeakKb < 0 ? -1 : nPeakKb - nBeforeKb));
  return nCode;
}

// Loads one crafted file in a child given a minute, in the back end it is
// made for: the load ends, succeeds exactly when the shape is within the
// bound, leaves the file's bytes as they were, and adds at most ten times
// the file's size in resident memory (and a few MiB for the process's own
// needs).
void CheckCraftedLoad(const zotest::SHostileFile& file) {
  const Backend backend = file.bIni ? Backend::Ini : Backend::Container;
  SCOPED_TRACE(file.strShape + ", " + zotest::BackendName(backend));
  zotest::CTempDir dir, dirFigure;
  const std::string strPath = dir.File("Ncrafted");
  WriteBytes(strPath, file.strBytes);
  const std::string strAdded = dirFigure.File("added");
  const int nCode =
      zotest::RunChild("LoadCrafted", {std::to_string(static_cast<int>(backend)), dir.Dir(), strAdded}, nullptr, 60000);
  ASSERT_NE(zotest::kChildTimedOut, nCode) << "the load did not end within a minute";
  EXPECT_EQ(file.bLoads ? 10 : 11, nCode);
  EXPECT_TRUE(ReadBytes(strPath) == file.strBytes);
  const long nAddedKb = zotest::FileExists(strAdded) ? std::stol(ReadBytes(strAdded)) : -1;
  zorel::Figure("peak KiB added, " + file.strShape + ", " + zotest::BackendName(backend) + ", " +
                    std::to_string(file.strBytes.size()) + " bytes",
                nAddedKb);
#ifndef ZO_HOSTILE_SANITIZED
  const long kConstantKb = 8 * 1024;
  EXPECT_GE(nAddedKb, 0);
  EXPECT_LE(nAddedKb, static_cast<long>(10 * file.strBytes.size() / 1024) + kConstantKb);
#endif
}

// Every crafted shape loads within the bound or fails at once, within ten
// times its size. The shapes that used to grind (a long list name counted a
// million times, one text named by many lists, names that collide under an
// unkeyed hash) are among them.
TEST(HostileLoadTest, CraftedFilesLoadWithinTheBoundOrFailAtOnce) {
  // Two MiB in the quick mode, so that the few MiB of the constant do not
  // hide a shape that takes more than ten times its size.
  const size_t nBytes = static_cast<size_t>(zorel::Trials(2, 10)) << 20;
  for (const zotest::SHostileFile& file : zotest::HostileShapes(nBytes)) CheckCraftedLoad(file);
}

// The shortest lines, in a section where the store's look-ups make the INI
// engine index its keys or check them for repeats, at 16 MiB in either mode,
// where the constant is half the file: millions of empty lines or "=" lines
// (of the one empty name) took 21.8 and 11.4 times their size when the
// engine gave the key table, and the check, room for every line.
TEST(HostileLoadTest, ShortLinesWhereTheStoreLooksKeysUpStayWithinTenTimesTheirSize) {
  for (const zotest::SHostileFile& file : zotest::HostileShortLineShapes(16u << 20)) CheckCraftedLoad(file);
}

}  // namespace
