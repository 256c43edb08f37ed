// tests/reliability/crash_test.cpp — crash consistency: a child saving a
// large store (both back ends) or flushing a journal is killed (SIGKILL,
// TerminateProcess) at a seeded random moment, or stops dead at the k-th
// file-system call (a power cut at each step of the atomic replace and of
// the container commit); afterwards the file holds exactly the old or
// exactly the new bytes and loads. A recording hook checks that no file is renamed into place before
// it was flushed, and that no commit reports success before the folder was.
#include <errno.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FaultWalk.h"
#include "Profile.h"
#include "ReliabilitySupport.h"
#include "TestSeams.h"

namespace {

using zotest::Backend;
using zotest::CTestStore;
using zotest::ReadBytes;
using zotest::WriteBytes;

// One operation that a child performs on the data file in a folder, from the
// file's old bytes to its new ones.
struct Operation {
  std::string strName;                            // for messages
  std::string strFile;                            // the data file's name in the folder
  std::function<void(const std::string&)> Seed;   // writes the old file (folder with trailing '/')
  std::function<int(const std::string&)> Run;     // the change; 1 when it reported success
  std::function<bool(const std::string&)> Loads;  // the file loads (old or new alike)
};

const int kStoreValues = 4000;

Operation StoreSave(Backend backend, int nValues) {
  Operation op;
  op.strName = std::string("store save, ") + zotest::BackendName(backend);
  const char* pszName = backend == Backend::Ini ? "d" : "c";
  op.strFile = std::string("N") + pszName;
  op.Seed = [backend, nValues, pszName](const std::string& strDir) {
    CTestStore store(backend);
    store.SetAutoSave(FALSE);
    store.fnLoad(strDir.c_str(), pszName);
    EXPECT_EQ(1, zorel::FillStore(store, 1, nValues));
    EXPECT_EQ(1, store.fnSave());
  };
  op.Run = [backend, nValues, pszName](const std::string& strDir) {
    CTestStore store(backend);
    store.SetAutoSave(FALSE);
    store.fnLoad(strDir.c_str(), pszName);
    if (!zorel::FillStore(store, 2, nValues)) return 0;
    return store.fnSave() ? 1 : 0;
  };
  op.Loads = [backend, pszName](const std::string& strDir) {
    CTestStore store(backend);
    store.SetAutoSave(FALSE);
    store.fnLoad(strDir.c_str(), pszName);
    int n = 0;
    return store.fnGetInt("int0", n) == 1 && store.fnGetSizeOfIntArray("ids") > 0;
  };
  return op;
}

Operation JournalFlush(int nLines) {
  Operation op;
  op.strName = "journal flush";
  op.strFile = "Nj";
  auto write = [](const std::string& strDir, int nHour, int nLines) {
    CzoTimeBombData journal;
    journal.initTimeBomb(strDir.c_str(), "j", 3600);
    for (int i = 0; i < nLines; i++)
      if (journal.fnAddBombString(zorel::LineTime(nHour), ("line " + std::to_string(i)).c_str()) < 0) return 0;
    journal.fnUpdateData();
    return 1;
  };
  op.Seed = [write, nLines](const std::string& strDir) { EXPECT_EQ(1, write(strDir, 9, nLines)); };
  op.Run = [write, nLines](const std::string& strDir) { return write(strDir, 9, nLines); };
  op.Loads = [](const std::string& strDir) {
    char sz[32];
    return GetPrivateProfileStringA("090000", "count", "", sz, sizeof sz, (strDir + "Nj").c_str()) > 0;
  };
  return op;
}

Operation SingleWrite() {
  Operation op;
  op.strName = "one profile write";
  op.strFile = "Np.ini";
  op.Seed = [](const std::string& strDir) { WriteBytes(strDir + "Np.ini", "; kept\r\n[a]\r\nk=old\r\nother=1\r\n"); };
  op.Run = [](const std::string& strDir) {
    return WritePrivateProfileStringA("a", "k", "new", (strDir + "Np.ini").c_str()) ? 1 : 0;
  };
  op.Loads = [](const std::string& strDir) {
    char sz[32];
    return GetPrivateProfileStringA("a", "other", "", sz, sizeof sz, (strDir + "Np.ini").c_str()) == 1;
  };
  return op;
}

std::vector<Operation> AllOperations(int nValues) {
  return {StoreSave(Backend::Ini, nValues), StoreSave(Backend::Container, nValues), JournalFlush(nValues / 8),
          SingleWrite()};
}

class CrashTest : public testing::Test {
 protected:
  void SetUp() override { zorel::UseUtc(); }
  void TearDown() override { zoResetSysFaults(); }

  std::string Dir() const { return m_dir.Dir(); }

  // Seeds the folder, records the old bytes, runs the operation once in a
  // scratch folder to learn the new bytes, and puts the old file back.
  void Prepare(const Operation& op) {
    op.Seed(Dir());
    m_strOld = ReadBytes(Dir() + op.strFile);
    ASSERT_NE("<missing>", m_strOld) << op.strName;
    zotest::CTempDir scratch;
    WriteBytes(scratch.File(op.strFile), m_strOld);
    ASSERT_EQ(1, op.Run(scratch.Dir())) << op.strName;
    m_strNew = ReadBytes(scratch.File(op.strFile));
    ASSERT_NE(m_strOld, m_strNew) << op.strName;
  }
  void Restore(const Operation& op) { WriteBytes(Dir() + op.strFile, m_strOld); }

  // The file is the old one or the new one, and loads. Counts which.
  void ExpectOldOrNew(const Operation& op, const std::string& strWhen) {
    std::string strNow = ReadBytes(Dir() + op.strFile);
    bool bOld = strNow == m_strOld, bNew = strNow == m_strNew;
    EXPECT_TRUE(bOld || bNew) << op.strName << " " << strWhen << ": " << strNow.size() << " bytes, neither old ("
                              << m_strOld.size() << ") nor new (" << m_strNew.size() << ")";
    EXPECT_TRUE(op.Loads(Dir())) << op.strName << " " << strWhen;
    (bOld ? m_nOld : m_nNew) += (bOld || bNew) ? 1 : 0;
  }

  zotest::CTempDir m_dir;
  std::string m_strOld, m_strNew;
  long long m_nOld = 0, m_nNew = 0;
};

// Stops the process dead (_exit, no clean-up) before its nStopAt-th
// file-system call.
struct CStopAt {
  long nCalls = 0;   // calls seen
  long nStopAt = 0;  // the call before which the process ends
};
int fnStopHook(int, const char*, void* pContext) {
  CStopAt* p = static_cast<CStopAt*>(pContext);
  if (++p->nCalls == p->nStopAt) _exit(77);
  return 0;
}

// The child's side: operation args[0] of AllOperations(args[1]) on the
// folder args[2], ready just before it begins; with args[3], the child stops
// dead (_exit, no clean-up) just before its args[3]-th file-system call. 0
// when the operation reported success.
ZO_CHILD_ROLE(RunOperation) {
  zorel::UseUtc();
  const std::vector<Operation> arrOps = AllOperations(std::stoi(args[1]));
  const Operation& op = arrOps[std::stoul(args[0])];
  CStopAt stop;
  zotest::ChildReady();
  if (args.size() > 3) {
    stop.nStopAt = std::stol(args[3]);
    zoSetSysHook(fnStopHook, &stop);
  }
  int n = op.Run(args[2]);
  zoSetSysHook(nullptr, nullptr);
  return n == 1 ? 0 : 1;
}

// A kill (SIGKILL, TerminateProcess) at a random moment of the child's run,
// spread over about one and a half times the time the operation takes from
// the child's start of work to its end.
TEST_F(CrashTest, KillAtRandomMomentLeavesOldOrNewFile) {
  std::mt19937 rng(zorel::Seed());
  int nTrials = zorel::Trials(30, 250);
  int nValues = zorel::LongMode() ? 40000 : kStoreValues;
  std::vector<Operation> arrOps = AllOperations(nValues);
  for (size_t iOp = 0; iOp < arrOps.size(); iOp++) {
    const Operation& op = arrOps[iOp];
    const zotest::ChildArgs args = {std::to_string(iOp), std::to_string(nValues), Dir()};
    Prepare(op);
    if (HasFatalFailure()) return;
    // How long one run takes in a child, to aim the kills.
    long long nSpan = 0;
    {
      zotest::CChildProcess child;
      ASSERT_TRUE(child.Start("RunOperation", args));
      ASSERT_TRUE(child.WaitReady()) << op.strName;
      long long nStart = zorel::NowUs();
      ASSERT_EQ(0, child.Wait()) << op.strName;
      nSpan = std::max<long long>(200, (zorel::NowUs() - nStart) * 3 / 2);
    }
    Restore(op);
    m_nOld = m_nNew = 0;
    std::uniform_int_distribution<long long> delay(0, nSpan);
    for (int nTrial = 0; nTrial < nTrials; nTrial++) {
      zotest::CChildProcess child;
      ASSERT_TRUE(child.Start("RunOperation", args));
      ASSERT_TRUE(child.WaitReady()) << op.strName;
      long long nDelay = delay(rng);
      long long nUntil = zorel::NowUs() + nDelay;
      while (zorel::NowUs() < nUntil) {
      }
      child.Kill();
      int nCode = child.Wait();
      EXPECT_TRUE(nCode == 0 || nCode == zotest::kChildKilled) << op.strName << " trial " << nTrial << ": " << nCode;
      ExpectOldOrNew(op, "after a kill at " + std::to_string(nDelay) + " us of trial " + std::to_string(nTrial));
      // A later run still works on what the kill left. Only from the old
      // file is its result the new file: a journal flush appends again.
      if (nTrial % 10 == 9 && ReadBytes(Dir() + op.strFile) == m_strOld) {
        ASSERT_EQ(0, zotest::RunChild("RunOperation", args)) << op.strName;
        EXPECT_EQ(m_strNew, ReadBytes(Dir() + op.strFile)) << op.strName;
      }
      Restore(op);
    }
    zorel::Figure(op.strName + ": kills leaving the old file", m_nOld);
    zorel::Figure(op.strName + ": kills leaving the new file", m_nNew);
  }
}

// The walk's kind: arming names the call the next child stops before; the
// run tells whether its child was cut (exit code 77) or completed.
struct CPowerCut {
  long nStopAt = 0;   // the call the next child stops before
  bool bCut = false;  // the last child was cut
};
zotest::CFaultKind PowerCutFault(CPowerCut& cut) {
  return zotest::CFaultKind{"power cut before file-system call",
                            [&cut](long k) {
                              cut.nStopAt = k;
                              cut.bCut = false;
                            },
                            [&cut] { return !cut.bCut; }, [&cut] { cut.nStopAt = 0; }};
}

// The child stops dead just before its k-th file-system call, for k = 1, 2,
// ... until a run completes: every step of the lock, the read, the temporary
// file, its flush, the rename and the folder flush.
TEST_F(CrashTest, PowerCutBeforeEachCallLeavesOldOrNewFile) {
  const int nValues = 200;
  std::vector<Operation> arrOps = AllOperations(nValues);
  for (size_t iOp = 0; iOp < arrOps.size(); iOp++) {
    const Operation& op = arrOps[iOp];
    Prepare(op);
    if (HasFatalFailure()) return;
    Restore(op);
    m_nOld = m_nNew = 0;
    CPowerCut cut;
    SCOPED_TRACE(op.strName);
    long nCuts = zotest::WalkFaults(PowerCutFault(cut), [&](zotest::CFaultRun& run) {
      run.Arm();
      int nCode = zotest::RunChild("RunOperation",
                                   {std::to_string(iOp), std::to_string(nValues), Dir(), std::to_string(cut.nStopAt)});
      cut.bCut = nCode == 77;
      bool bCut = run.Disarm();
      ASSERT_TRUE(nCode == 0 || nCode == 77) << nCode;
      ExpectOldOrNew(op, "after a cut before call " + std::to_string(run.Call()));
      if (!bCut) {
        EXPECT_EQ(m_strNew, ReadBytes(Dir() + op.strFile));
      }
      Restore(op);
    });
    if (HasFatalFailure()) return;
    EXPECT_GT(m_nOld, 0);
    zorel::Figure(op.strName + ": power cuts simulated", nCuts + 1);
  }
}

// What a crash keeps: data reaches the disk only through fsync, and a rename
// only through the folder's fsync. The recorder follows the calls and notes
// every rename of a file whose last write was not flushed, and every commit
// that returns before the folder flush that follows its rename.
struct CDurability {
  bool bTempOpen = false;              // a file is being written
  bool bFlushed = true;                // the file written last has been flushed since its last write
  bool bRenamePending = false;         // a rename has not been followed by a folder flush yet
  int nRenames = 0;                    // renames seen
  std::vector<std::string> arrFaults;  // what would be lost by a power cut
};
int fnDurabilityHook(int nKind, const char* pszPath, void* pContext) {
  CDurability* p = static_cast<CDurability*>(pContext);
  switch (nKind) {
    case ZO_SYS_OPEN:
      if (pszPath != nullptr && strstr(pszPath, ".tmp") != nullptr) {
        p->bTempOpen = true;
        p->bFlushed = true;
      }
      break;
    case ZO_SYS_WRITE:
      p->bFlushed = false;
      break;
    case ZO_SYS_FSYNC:
      p->bFlushed = true;
      break;
    case ZO_SYS_RENAME:
      p->nRenames++;
      if (!p->bTempOpen || !p->bFlushed)
        p->arrFaults.push_back(std::string("rename of unflushed data onto ") + pszPath);
#ifdef _WIN32
      p->bRenamePending = false;  // MOVEFILE_WRITE_THROUGH: on disk when the move returns
#else
      p->bRenamePending = true;
#endif
      p->bTempOpen = false;
      break;
    case ZO_SYS_DIRSYNC:
      p->bRenamePending = false;
      break;
    default:
      break;
  }
  return 0;
}

TEST_F(CrashTest, NothingIsRenamedOrReportedBeforeItIsFlushed) {
  for (const Operation& op : AllOperations(500)) {
    Prepare(op);
    if (HasFatalFailure()) return;
    Restore(op);
    CDurability rec;
    zoSetSysHook(fnDurabilityHook, &rec);
    int nResult = op.Run(Dir());
    zoSetSysHook(nullptr, nullptr);
    EXPECT_EQ(1, nResult) << op.strName;
    EXPECT_GE(rec.nRenames, 1) << op.strName;
    EXPECT_FALSE(rec.bRenamePending) << op.strName << ": reported success before the folder was flushed";
    for (const std::string& str : rec.arrFaults) ADD_FAILURE() << op.strName << ": " << str;
    // The drop model: a power cut now keeps only what was flushed, which is
    // the new file (the rename and the folder flush both happened).
    EXPECT_EQ(m_strNew, ReadBytes(Dir() + op.strFile)) << op.strName;
  }
}

}  // namespace
