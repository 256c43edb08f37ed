// tests/reliability/fault_test.cpp — every fault, every place: the k-th
// allocation, then the k-th file-system call of each kind (once, and for
// good, with ENOSPC, EIO and EACCES), fails for k = 1, 2, ... until an
// operation completes without reaching the fault. Each run checks the
// documented result, that the file is byte-identical to before a failed
// change and no temporary file is left, and that the same object succeeds
// once the fault is gone. Leaks are LeakSanitizer's to find (sanitize preset).
#include <errno.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AfxException.h"
#include "PlatformFaults.h"
#include "ReliabilitySupport.h"
#include "TestSeams.h"

namespace {

using zotest::Backend;
using zotest::CTestStore;
using zotest::ReadBytes;
using zotest::WriteBytes;

// What a run of an operation gave: its result, or a CMemoryException* that
// it let through (released here).
const int kThrown = -100;

// One operation on objects built before the fault is armed. Prepare builds
// them on the old file, Run is the faulting call, Retry repeats what failed
// once the fault is gone and brings the file to its new bytes.
class CFaultOp {
 public:
  virtual ~CFaultOp() = default;
  virtual std::string Name() const = 0;
  virtual std::string File() const = 0;  // the data file's name in the folder
  virtual void Seed(const std::string& strDir) = 0;
  virtual void Prepare(const std::string& strDir) = 0;
  virtual int Run() = 0;
  // Results Run may give when a fault is reached.
  virtual bool Allowed(int nResult) const = 0;
  // TRUE when the retry reported success.
  virtual bool Retry(int nResult) = 0;
  virtual void Finish() = 0;  // drops the objects
  // TRUE when the operation writes the file (so that a fault may leave the
  // new bytes when its result says success).
  virtual bool Writes() const { return true; }
};

const int kValues = 24;

class CStoreOp : public CFaultOp {
 public:
  enum Kind { Set, Replace, Append, Load, Save };
  CStoreOp(Backend backend, Kind kind) : m_backend(backend), m_kind(kind) {}
  std::string Name() const override {
    static const char* const pszKinds[] = {"set of a new name", "replace", "append", "load", "save"};
    return std::string("store ") + pszKinds[m_kind] + ", " + zotest::BackendName(m_backend);
  }
  std::string File() const override { return m_backend == Backend::Ini ? "Nd" : "Nc"; }
  const char* Second() const { return m_backend == Backend::Ini ? "d" : "c"; }
  void Seed(const std::string& strDir) override {
    CTestStore store(m_backend);
    store.SetAutoSave(FALSE);
    store.fnLoad(strDir.c_str(), Second());
    EXPECT_EQ(1, zorel::FillStore(store, 1, kValues));
    EXPECT_EQ(1, store.fnSave());
  }
  void Prepare(const std::string& strDir) override {
    // The arguments are made before the fault is armed: their allocations
    // are the caller's, not the operation's.
    m_strName = m_kind == Set ? "fresh" : m_kind == Replace ? "str1" : m_kind == Append ? "names" : "int1";
    // Texts past a CString's inner room, so that copying them allocates.
    m_strValue = m_kind == Append ? "one more element, a long one" : "a new value, longer than a short text";
    m_pStore.reset(new CTestStore(m_backend));
    m_pStore->SetAutoSave(FALSE);
    m_pStore->fnLoad(strDir.c_str(), Second());
    int n = 0;
    if (m_kind != Load) {
      ASSERT_EQ(1, m_pStore->fnGetInt("int0", n));
    }
    if (m_kind == Save) {
      ASSERT_EQ(1, zorel::FillStore(*m_pStore, 2, kValues));
    }
  }
  int Run() override {
    try {
      int n = 0;
      switch (m_kind) {
        case Set:
        case Replace:
          return m_pStore->fnSetString(m_strName, m_strValue);
        case Append:
          return m_pStore->fnArrayAddString(m_strName, m_strValue);
        case Load:
          return m_pStore->fnGetInt(m_strName, n) && n == 1000003 + 1 ? 1 : 0;
        default:
          return m_pStore->fnSave();
      }
    } catch (CException* e) {
      e->Delete();
      return kThrown;
    }
  }
  bool Allowed(int nResult) const override {
    // The creation of an entry and the append of an element are guarded and
    // report 0; replacing a text is not (the old text stays), and a load and
    // a save may let the exception through, or report 0.
    if (m_kind == Set || m_kind == Append) return nResult == 0 || nResult == 1;
    return nResult == 0 || nResult == 1 || nResult == kThrown;
  }
  bool Retry(int nResult) override {
    if (nResult != 1 && Run() != 1) return false;
    // A second object sees what the first one holds once it is saved.
    if (m_kind != Load && m_pStore->fnSave() != 1) return false;
    return true;
  }
  void Finish() override { m_pStore.reset(); }
  bool Writes() const override { return m_kind == Save; }

 private:
  Backend m_backend;
  Kind m_kind;
  std::unique_ptr<CTestStore> m_pStore;  // the object under test
  CString m_strName;                     // the name Run passes
  CString m_strValue;                    // the value Run passes
};

// The journal: adding a line and flushing a batch.
class CJournalOp : public CFaultOp {
 public:
  explicit CJournalOp(bool bFlush) : m_bFlush(bFlush) {}
  std::string Name() const override { return m_bFlush ? "journal flush" : "journal add"; }
  std::string File() const override { return "Nj"; }
  void Seed(const std::string& strDir) override {
    CzoTimeBombData journal;
    journal.initTimeBomb(strDir.c_str(), "j", 3600);
    for (int i = 0; i < 5; i++) EXPECT_EQ(i, journal.fnAddBombString(zorel::LineTime(9), "old"));
    journal.fnUpdateData();
  }
  void Prepare(const std::string& strDir) override {
    m_strLine = "added";
    m_time = zorel::LineTime(9);
    m_pJournal.reset(new CzoTimeBombData);
    m_pJournal->initTimeBomb(strDir.c_str(), "j", 3600);
    for (int i = 0; m_bFlush && i < 3; i++) {
      ASSERT_EQ(i, m_pJournal->fnAddBombString(zorel::LineTime(9), "new line"));
    }
  }
  int Run() override {
    try {
      if (!m_bFlush) return m_pJournal->fnAddBombString(m_time, m_strLine) == 0 ? 1 : -1;
      m_pJournal->fnUpdateData();
      return 1;
    } catch (CException* e) {
      e->Delete();
      return kThrown;
    }
  }
  bool Allowed(int nResult) const override {
    return m_bFlush ? nResult == 1 || nResult == kThrown : nResult == 1 || nResult == -1;
  }
  bool Retry(int nResult) override {
    if (!m_bFlush && nResult != 1 && Run() != 1) return false;
    m_pJournal->fnUpdateData();
    return true;
  }
  void Finish() override { m_pJournal.reset(); }
  bool Writes() const override { return m_bFlush; }

 private:
  bool m_bFlush;                                // flush, or add a line
  std::unique_ptr<CzoTimeBombData> m_pJournal;  // the object under test
  CString m_strLine;                            // the line Run adds
  CTime m_time;                                 // its time
};

std::vector<std::shared_ptr<CFaultOp>> AllOps(bool bFileOnly) {
  std::vector<std::shared_ptr<CFaultOp>> arr;
  for (Backend backend : {Backend::Ini, Backend::Container})
    for (CStoreOp::Kind kind : {CStoreOp::Set, CStoreOp::Replace, CStoreOp::Append, CStoreOp::Load, CStoreOp::Save})
      if (!bFileOnly || kind == CStoreOp::Load || kind == CStoreOp::Save)
        arr.push_back(std::make_shared<CStoreOp>(backend, kind));
  arr.push_back(std::make_shared<CJournalOp>(true));
  if (!bFileOnly) arr.push_back(std::make_shared<CJournalOp>(false));
  return arr;
}

class FaultTest : public testing::Test {
 protected:
  void SetUp() override { zorel::UseUtc(); }
  void TearDown() override {
    zoFailAllocAfter(0);
    zoResetSysFaults();
  }
  std::string Dir() const { return m_dir.Dir(); }

  // Learns the old and the new bytes of the operation's file.
  void Learn(CFaultOp& op) {
    std::error_code ec;
    for (const std::string& strName : m_dir.Names()) std::filesystem::remove(m_dir.File(strName), ec);
    op.Seed(Dir());
    m_strOld = ReadBytes(Dir() + op.File());
    ASSERT_NE("<missing>", m_strOld) << op.Name();
    op.Prepare(Dir());
    int nResult = op.Run();
    ASSERT_EQ(1, nResult) << op.Name();
    ASSERT_TRUE(op.Retry(nResult)) << op.Name();
    op.Finish();
    m_strNew = ReadBytes(Dir() + op.File());
  }

  // One run of a fault walk: the operation with the run's fault armed, then
  // the result, the file's bytes, the folder and a retry checked.
  void Trial(CFaultOp& op, zotest::CFaultRun& run, bool bUnlinkMayFail) {
    WriteBytes(Dir() + op.File(), m_strOld);
    op.Prepare(Dir());
    if (testing::Test::HasFatalFailure()) return;
    run.Arm();
    int nResult = op.Run();
    run.Disarm();
    std::string strWhat = op.Name() + ", " + run.Label();
    EXPECT_TRUE(op.Allowed(nResult)) << strWhat << ": result " << nResult;
    std::string strNow = ReadBytes(Dir() + op.File());
    if (nResult == 1 && op.Writes()) {
      EXPECT_TRUE(strNow == m_strOld || strNow == m_strNew) << strWhat;
    } else {
      EXPECT_EQ(m_strOld, strNow) << strWhat << ": the failed change touched the file";
    }
    if (!bUnlinkMayFail) {
      EXPECT_EQ(std::vector<std::string>{op.File()}, m_dir.Names()) << strWhat << ": something left beside the file";
    }
    EXPECT_TRUE(op.Retry(nResult)) << strWhat << ": the object does not work afterwards";
    op.Finish();
    EXPECT_EQ(m_strNew, ReadBytes(Dir() + op.File())) << strWhat << ": after the retry";
  }

  zotest::CTempDir m_dir;
  std::string m_strOld, m_strNew;
};

TEST_F(FaultTest, EveryAllocationFailingInTurn) {
  long long nFaults = 0;
  for (const auto& pOp : AllOps(false)) {
    Learn(*pOp);
    if (HasFatalFailure()) return;
    long nReached = zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) { Trial(*pOp, run, false); });
    if (HasFatalFailure()) return;
    nFaults += nReached;
    EXPECT_GT(nReached, 0) << pOp->Name() << ": no allocation reached";
  }
  zorel::Figure("allocation faults injected", nFaults);
}

TEST_F(FaultTest, EveryFileCallFailingInTurn) {
  static const int nKinds[] = {ZO_SYS_OPEN,   ZO_SYS_READ, ZO_SYS_WRITE, ZO_SYS_FSYNC,  ZO_SYS_DIRSYNC,
                               ZO_SYS_RENAME, ZO_SYS_LOCK, ZO_SYS_STAT,  ZO_SYS_UNLINK, ZO_SYS_FCHMOD};
  static const int nErrnos[] = {ENOSPC, EIO, EACCES};
  long long nFaults = 0;
  for (const auto& pOp : AllOps(true)) {
    Learn(*pOp);
    if (HasFatalFailure()) return;
    for (int nKind : nKinds)
      for (int nErrno : nErrnos)
        for (bool bForGood : {false, true}) {
          nFaults += zotest::WalkFaults(zotest::SysFault(nKind, nErrno, bForGood),
                                        [&](zotest::CFaultRun& run) { Trial(*pOp, run, nKind == ZO_SYS_UNLINK); });
          if (HasFatalFailure()) return;
        }
  }
  zorel::Figure("file-system faults injected", nFaults);
}

}  // namespace
