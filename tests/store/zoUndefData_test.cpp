// tests/store/zoUndefData_test.cpp — CzoUndefData: the state machine, the
// fourteen value operations and their results, the modified flag as seen
// through what a flush writes, and the guarantees beyond the original. Run on
// both back ends where the behaviour is shared.
#include <errno.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

#include "FileService.h"
#include "PlatformFaults.h"
#include "UndefTestSupport.h"

namespace {

using zotest::Backend;
using zotest::CTempDir;
using zotest::CTestStore;
using zotest::FileExists;
using zotest::ReadBytes;

// The int strName as store's get gives it: its value, or none when the get
// finds no such int (its result 0).
std::optional<int> IntOf(CTestStore& store, const CString& strName) {
  int n = 0;
  if (store.fnGetInt(strName, n) != 1) return std::nullopt;
  return n;
}

// Gives the name strName a value of every kind: the int nInt, the string
// strString, and lists of the one element nElement and strElement. TRUE
// when each set and add gave 1.
bool SetEveryKind(CTestStore& store, const CString& strName, int nInt, const CString& strString, int nElement,
                  const CString& strElement) {
  return store.fnSetInt(strName, nInt) == 1 && store.fnSetString(strName, strString) == 1 &&
         store.fnArrayAddInt(strName, nElement) == 1 && store.fnArrayAddString(strName, strElement) == 1;
}

class UndefDataTest : public testing::TestWithParam<Backend> {
 protected:
  // The data file that fnLoad(m_dir.Dir(), strName) points at.
  std::string DataPath(const std::string& strName = "data") const { return m_dir.File("N" + strName); }
  // A store of this back end pointed at DataPath(strName).
  void Open(CTestStore& store, const std::string& strName = "data") {
    ASSERT_EQ(TRUE, store.fnLoad(m_dir.Dir().c_str(), strName.c_str()));
  }
  // The int strName that the data file strFile holds, as a store of this
  // back end opened on it afresh reads it.
  std::optional<int> StoredInt(const CString& strName, const std::string& strFile = "data") {
    CTestStore store(GetParam());
    EXPECT_EQ(TRUE, store.fnLoad(m_dir.Dir().c_str(), strFile.c_str()));
    return IntOf(store, strName);
  }
  // Writes a file holding the int "seed" = 1.
  void Seed(const std::string& strName = "data") {
    CTestStore store(GetParam());
    Open(store, strName);
    ASSERT_TRUE(store.fnSetInt("seed", 1));
  }

  CTempDir m_dir;  // holds every data file of the test
};

TEST_P(UndefDataTest, UnboundStoreRefusesEveryOperation) {
  CTestStore store(GetParam());
  int n = 99;
  CString str("keep");
  EXPECT_FALSE(store.fnIsOpened());
  EXPECT_EQ(0, store.fnGetInt("a", n));
  EXPECT_EQ(0, store.fnSetInt("a", 1));
  EXPECT_EQ(0, store.fnRemoveInt("a"));
  EXPECT_EQ(0, store.fnGetString("a", str));
  EXPECT_EQ(0, store.fnSetString("a", "x"));
  EXPECT_EQ(0, store.fnRemoveString("a"));
  EXPECT_EQ(0, store.fnGetSizeOfIntArray("a"));
  EXPECT_EQ(0, store.fnGetIntFromArray("a", 0, n));
  EXPECT_EQ(0, store.fnArrayAddInt("a", 1));
  EXPECT_EQ(0, store.fnRemoveIntArray("a"));
  EXPECT_EQ(0, store.fnGetSizeOfStringArray("a"));
  EXPECT_EQ(0, store.fnGetStringFromArray("a", 0, str));
  EXPECT_EQ(0, store.fnArrayAddString("a", "x"));
  EXPECT_EQ(0, store.fnRemoveStringArray("a"));
  EXPECT_EQ(99, n);
  EXPECT_STREQ("keep", str);
  EXPECT_FALSE(store.IsModified());
  store.fnUpdateData();  // nothing to flush, nowhere to write
  // A store never pointed at a file has nowhere to save to.
  EXPECT_EQ(0, store.fnSave());
}

TEST_P(UndefDataTest, MissingFileLoadsEmptyAndIsWrittenOnDestruction) {
  {
    CTestStore store(GetParam());
    Open(store);
    EXPECT_TRUE(store.fnIsOpened());
    EXPECT_FALSE(store.IsPending());
    int n = -3;
    EXPECT_EQ(0, store.fnGetInt("x", n));
    EXPECT_EQ(-3, n);
    EXPECT_EQ(1, store.fnSetInt("x", 5));
    EXPECT_EQ(5, IntOf(store, "x"));
    EXPECT_FALSE(FileExists(DataPath()));
  }
  EXPECT_TRUE(FileExists(DataPath()));
  EXPECT_EQ(5, StoredInt("x"));
}

TEST_P(UndefDataTest, LoadIsLazyAndSaveWhilePendingWritesNothing) {
  Seed();
  CTestStore store(GetParam());
  Open(store);
  EXPECT_TRUE(store.IsPending());
  EXPECT_EQ(0, store.CountOf(0));
  std::string strBefore = ReadBytes(DataPath());
  EXPECT_EQ(1, store.fnSave());  // nothing read, nothing differs, nothing written
  EXPECT_EQ(strBefore, ReadBytes(DataPath()));
  // What the first value operation reads is the file as it is then.
  {
    CTestStore writer(GetParam());
    Open(writer);
    ASSERT_TRUE(writer.fnSetInt("seed", 2));
  }
  EXPECT_EQ(2, IntOf(store, "seed"));
  EXPECT_FALSE(store.IsPending());
  EXPECT_FALSE(store.IsModified());  // a load is no change
}

TEST_P(UndefDataTest, SettersReplaceAndNamesAreCaseSensitive) {
  CTestStore store(GetParam());
  Open(store);
  EXPECT_EQ(1, store.fnSetInt("Key", 1));
  EXPECT_EQ(1, store.fnSetInt("Key", 2));
  EXPECT_EQ(1, store.CountOf(0));
  EXPECT_EQ(1, store.fnSetInt("key", 3));  // another name
  EXPECT_EQ(2, store.CountOf(0));
  EXPECT_EQ(2, IntOf(store, "Key"));
  EXPECT_EQ(3, IntOf(store, "key"));
  EXPECT_EQ(std::nullopt, IntOf(store, "KEY"));

  EXPECT_EQ(1, store.fnSetString("s", "one"));
  EXPECT_EQ(1, store.fnSetString("s", "two"));
  CString str;
  EXPECT_EQ(1, store.fnGetString("s", str));
  EXPECT_STREQ("two", str);
  EXPECT_EQ(1, store.CountOf(1));
}

TEST_P(UndefDataTest, KindsAreIndependent) {
  CTestStore store(GetParam());
  Open(store);
  ASSERT_TRUE(SetEveryKind(store, "n", 4, "text", 8, "el"));
  EXPECT_EQ(1, store.fnRemoveInt("n"));
  CString str;
  EXPECT_EQ(std::nullopt, IntOf(store, "n"));
  EXPECT_EQ(1, store.fnGetString("n", str));
  EXPECT_STREQ("text", str);
  EXPECT_EQ(1, store.fnGetSizeOfIntArray("n"));
  EXPECT_EQ(1, store.fnGetSizeOfStringArray("n"));
  EXPECT_EQ(1, store.fnRemoveStringArray("n"));
  EXPECT_EQ(1, store.fnGetSizeOfIntArray("n"));
  EXPECT_EQ(0, store.fnGetSizeOfStringArray("n"));
}

TEST_P(UndefDataTest, EmptyNameIsAName) {
  {
    CTestStore store(GetParam());
    Open(store);
    EXPECT_TRUE(SetEveryKind(store, "", 11, "", 12, "e"));
  }
  CTestStore store(GetParam());
  Open(store);
  int n = 0;
  CString str("x");
  EXPECT_EQ(11, IntOf(store, ""));
  EXPECT_EQ(1, store.fnGetString("", str));
  EXPECT_TRUE(str.IsEmpty());
  EXPECT_EQ(1, store.fnGetIntFromArray("", 0, n));
  EXPECT_EQ(12, n);
  EXPECT_EQ(1, store.fnGetStringFromArray("", 0, str));
  EXPECT_STREQ("e", str);
}

TEST_P(UndefDataTest, ListsGrowAndCheckTheirIndexes) {
  CTestStore store(GetParam());
  Open(store);
  EXPECT_EQ(0, store.fnGetSizeOfIntArray("ids"));
  EXPECT_EQ(1, store.fnArrayAddInt("ids", 7));
  EXPECT_EQ(1, store.fnGetSizeOfIntArray("ids"));
  EXPECT_EQ(1, store.fnArrayAddInt("ids", 9));
  EXPECT_EQ(1, store.CountOf(2));
  int n = 0;
  EXPECT_EQ(1, store.fnGetIntFromArray("ids", 0, n));
  EXPECT_EQ(7, n);
  EXPECT_EQ(1, store.fnGetIntFromArray("ids", 1, n));
  EXPECT_EQ(9, n);
  for (int nBad : {2, -1, 1 << 30, -(1 << 30)}) {
    n = 55;
    EXPECT_EQ(0, store.fnGetIntFromArray("ids", nBad, n)) << nBad;
    EXPECT_EQ(55, n) << nBad;
  }
  EXPECT_EQ(0, store.fnGetIntFromArray("missing", 0, n));

  CString str("keep");
  EXPECT_EQ(0, store.fnGetSizeOfStringArray("names"));
  EXPECT_EQ(1, store.fnArrayAddString("names", "a"));
  EXPECT_EQ(1, store.fnArrayAddString("names", "b"));
  EXPECT_EQ(2, store.fnGetSizeOfStringArray("names"));
  EXPECT_EQ(1, store.fnGetStringFromArray("names", 1, str));
  EXPECT_STREQ("b", str);
  str = "keep";
  EXPECT_EQ(0, store.fnGetStringFromArray("names", 2, str));
  EXPECT_EQ(0, store.fnGetStringFromArray("names", -1, str));
  EXPECT_STREQ("keep", str);
  EXPECT_EQ(1, store.fnRemoveIntArray("ids"));
  EXPECT_EQ(0, store.fnGetSizeOfIntArray("ids"));
  EXPECT_EQ(1, store.fnRemoveIntArray("ids"));  // missing: still 1
}

TEST_P(UndefDataTest, RemovingClosesTheGap) {
  CTestStore store(GetParam());
  Open(store);
  for (const char* psz : {"a", "b", "c"}) ASSERT_EQ(1, store.fnSetInt(psz, psz[0]));
  EXPECT_EQ(1, store.fnRemoveInt("b"));
  EXPECT_EQ(0, store.fnFindIndex(0, "a"));
  EXPECT_EQ(1, store.fnFindIndex(0, "c"));
  EXPECT_EQ(-1, store.fnFindIndex(0, "b"));
  EXPECT_EQ(1, store.fnSetInt("b", 1));
  EXPECT_EQ(2, store.fnFindIndex(0, "b"));  // appended at the end
}

TEST_P(UndefDataTest, FindIndexComparesUpToTheFirstNul) {
  CTestStore store(GetParam());
  Open(store);
  ASSERT_EQ(1, store.fnSetInt("ab", 1));
  ASSERT_EQ(1, store.fnSetInt("a", 2));
  EXPECT_EQ(-1, store.fnFindIndex(-1, "a"));
  EXPECT_EQ(-1, store.fnFindIndex(4, "a"));
  EXPECT_EQ(-1, store.fnFindIndex(1, "a"));  // empty list
  EXPECT_EQ(1, store.fnFindIndex(0, "a"));
  EXPECT_EQ(1, store.fnFindIndex(0, CString("a\0zz", 4)));  // equal under _mbscmp
  EXPECT_EQ(0, store.fnFindIndex(0, "ab"));
  EXPECT_EQ(-1, store.fnFindIndex(0, "abc"));
  EXPECT_EQ(-1, store.fnFindIndex(0, "b"));
  // A name holding a NUL is the name up to it: setting it updates "a".
  EXPECT_EQ(1, store.fnSetInt(CString("a\0q", 3), 3));
  EXPECT_EQ(2, store.CountOf(0));
  EXPECT_EQ(3, IntOf(store, "a"));
}

// The modified flag, seen through the file: a flush writes it (and the file
// reappears) exactly when something was changed since the last flush.
TEST_P(UndefDataTest, FlushWritesOnlyAfterAChange) {
  Seed();
  CTestStore store(GetParam());
  Open(store);
  int n = 0;
  ASSERT_EQ(1, store.fnGetInt("seed", n));  // reads; no change
  std::remove(DataPath().c_str());
  store.fnUpdateData();
  EXPECT_FALSE(FileExists(DataPath())) << "a read is no change";

  EXPECT_EQ(1, store.fnRemoveString("never-there"));  // a change all the same
  store.fnUpdateData();
  EXPECT_TRUE(FileExists(DataPath()));
  EXPECT_FALSE(store.IsModified());

  std::remove(DataPath().c_str());
  store.fnUpdateData();  // nothing since the last flush
  EXPECT_FALSE(FileExists(DataPath()));

  EXPECT_EQ(1, store.fnSetInt("seed", 2));
  store.SetAutoSave(FALSE);
  // fnSave writes whatever the flag says, and leaves it alone.
  EXPECT_EQ(1, store.fnSave());
  EXPECT_TRUE(FileExists(DataPath()));
  EXPECT_TRUE(store.IsModified());
}

TEST_P(UndefDataTest, FailedOperationsStillMarkTheStoreAsTheOriginalDid) {
  // A remover of a missing name makes the next flush write; a getter never.
  Seed();
  for (int nCase = 0; nCase < 2; nCase++) {
    {
      CTestStore store(GetParam());
      Open(store);
      int n;
      if (nCase == 0) {
        EXPECT_EQ(1, store.fnRemoveIntArray("none"));
      } else
        EXPECT_EQ(0, store.fnGetIntFromArray("none", 0, n));
      std::remove(DataPath().c_str());
    }
    EXPECT_EQ(nCase == 0, FileExists(DataPath())) << nCase;
    if (!FileExists(DataPath())) Seed();
  }
}

TEST_P(UndefDataTest, DestructorDoesNotFlushWithoutAutoSave) {
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnSetInt("x", 1));
    store.SetAutoSave(FALSE);
  }
  EXPECT_FALSE(FileExists(DataPath()));
}

TEST_P(UndefDataTest, SecondLoadDropsUnsavedChanges) {
  Seed();
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnSetInt("seed", 7));
    ASSERT_EQ(1, store.fnSetInt("new", 7));
    Open(store, "other");  // the changes are dropped, not written
    EXPECT_FALSE(store.IsModified());
    EXPECT_EQ(0, store.CountOf(0));
    EXPECT_EQ(std::nullopt, IntOf(store, "new"));
  }
  EXPECT_EQ(1, StoredInt("seed"));
  EXPECT_EQ(std::nullopt, StoredInt("new"));
  EXPECT_FALSE(FileExists(DataPath("other")));
}

TEST_P(UndefDataTest, PendingLoadCarriesOverToAMissingFile) {
  Seed();
  CTestStore store(GetParam());
  Open(store);
  Open(store, "absent");
  EXPECT_TRUE(store.IsPending());  // kept from the first fnLoad
  int n = 0;
  EXPECT_EQ(0, store.fnGetInt("seed", n));  // the load ran on the new, missing path
  EXPECT_FALSE(store.IsPending());
  EXPECT_EQ(1, store.fnSetInt("a", 1));
}

TEST_P(UndefDataTest, PathRuleAppliesToTheDataFile) {
  CTestStore store(GetParam());
  ASSERT_EQ(TRUE, store.fnLoad(m_dir.Dir().c_str(), "a*b"));
  std::string strExpect = m_dir.Dir() + "Na_b";
  for (char& ch : strExpect)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(strExpect, std::string(store.File()));
  ASSERT_EQ(1, store.fnSetInt("x", 1));
  EXPECT_EQ(1, store.fnSave());
  EXPECT_TRUE(FileExists(m_dir.File("Na_b")));
}

TEST_P(UndefDataTest, SaveMakesMissingFolders) {
  CTestStore store(GetParam());
  ASSERT_EQ(TRUE, store.fnLoad((m_dir.Dir() + "one/two/").c_str(), "d"));
  ASSERT_EQ(1, store.fnSetString("x", "y"));
  EXPECT_EQ(1, store.fnSave());
  EXPECT_TRUE(FileExists(m_dir.File("one/two/Nd")));
}

// A set or an append under test, on a name new to the store or on the
// list "old" of one element: the call, and what it leaves in the store when
// it returned bResult. The texts are made before the fault is armed.
struct GrowCase {
  const char* pszWhat;
  const char* pszName;
  BOOL (*pfnRun)(CTestStore& store, const CString& strName, const CString& strValue);
  void (*pfnCheck)(CTestStore& store, const CString& strName, const CString& strValue, BOOL bResult);
};

const char kNewName[] = "a new name long enough to allocate";

const GrowCase kGrowCases[] = {
    {"set int", kNewName,
     [](CTestStore& store, const CString& strName, const CString&) { return store.fnSetInt(strName, 5); },
     [](CTestStore& store, const CString& strName, const CString&, BOOL bResult) {
       int n = 0;
       EXPECT_EQ(bResult ? 2 : 1, store.CountOf(0));
       EXPECT_EQ(bResult, store.fnGetInt(strName, n));
       if (bResult) {
         EXPECT_EQ(5, n);
       }
     }},
    {"set string", kNewName,
     [](CTestStore& store, const CString& strName, const CString& strValue) {
       return store.fnSetString(strName, strValue);
     },
     [](CTestStore& store, const CString& strName, const CString& strValue, BOOL bResult) {
       CString str;
       EXPECT_EQ(bResult ? 2 : 1, store.CountOf(1));
       EXPECT_EQ(bResult, store.fnGetString(strName, str));
       if (bResult) {
         EXPECT_STREQ(strValue, str);
       }
     }},
    {"add int", kNewName,
     [](CTestStore& store, const CString& strName, const CString&) { return store.fnArrayAddInt(strName, 5); },
     [](CTestStore& store, const CString& strName, const CString&, BOOL bResult) {
       EXPECT_EQ(bResult ? 2 : 1, store.CountOf(2));
       EXPECT_EQ(bResult ? 1 : 0, store.fnGetSizeOfIntArray(strName));
     }},
    {"add string", kNewName,
     [](CTestStore& store, const CString& strName, const CString& strValue) {
       return store.fnArrayAddString(strName, strValue);
     },
     [](CTestStore& store, const CString& strName, const CString&, BOOL bResult) {
       EXPECT_EQ(bResult ? 2 : 1, store.CountOf(3));
       EXPECT_EQ(bResult ? 1 : 0, store.fnGetSizeOfStringArray(strName));
     }},
    {"add int to a list", "old",
     [](CTestStore& store, const CString& strName, const CString&) { return store.fnArrayAddInt(strName, 5); },
     [](CTestStore& store, const CString&, const CString&, BOOL bResult) {
       EXPECT_EQ(bResult ? 2 : 1, store.fnGetSizeOfIntArray("old"));
     }},
    {"add string to a list", "old",
     [](CTestStore& store, const CString& strName, const CString& strValue) {
       return store.fnArrayAddString(strName, strValue);
     },
     [](CTestStore& store, const CString&, const CString&, BOOL bResult) {
       EXPECT_EQ(bResult ? 2 : 1, store.fnGetSizeOfStringArray("old"));
     }},
};

// Allocation fails at each step of a set and of an append in turn: the call
// returns 0 with the store as it was, or 1 with the value stored; nothing
// leaks.
TEST_P(UndefDataTest, FailedAllocationInSetOrAppendLeavesStoreAsItWas) {
  for (const GrowCase& c : kGrowCases) {
    SCOPED_TRACE(c.pszWhat);
    zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
      CTestStore store(GetParam());
      store.SetAutoSave(FALSE);
      Open(store);
      ASSERT_EQ(1, store.fnSetInt("i", 1));
      ASSERT_EQ(1, store.fnSetString("s", "t"));
      ASSERT_EQ(1, store.fnArrayAddInt("old", 1));
      ASSERT_EQ(1, store.fnArrayAddString("old", "x"));
      const CString strName(c.pszName);
      const CString strValue("a new value long enough to allocate");
      run.Arm();
      BOOL bResult = c.pfnRun(store, strName, strValue);
      bool bFired = run.Disarm();
      EXPECT_TRUE(store.IsModified());
      c.pfnCheck(store, strName, strValue, bResult);
      if (!bFired) {
        EXPECT_EQ(TRUE, bResult);
      }
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, UndefDataTest, testing::Values(Backend::Ini, Backend::Container),
                         zotest::BackendParamName());

// Regressions: the guarantees that replace the original's faults.
class UndefDataRegression : public UndefDataTest {
 protected:
  // Puts at DataPath() a file that exists but cannot be loaded: a container
  // of another kind, or an INI file whose count exceeds its size.
  void WriteUnreadable() {
    if (GetParam() == Backend::Ini)
      zotest::WriteBytes(DataPath(), "[m]\r\ni_c=100000\r\n");
    else
      zotest::WriteBytes(DataPath(), "this is not a container of ours\n");
  }
};

TEST_P(UndefDataRegression, DoesNotOverwriteUnreadableFile) {
  WriteUnreadable();
  std::string strBefore = ReadBytes(DataPath());
  {
    CTestStore store(GetParam());
    Open(store);
    int n = 0;
    EXPECT_EQ(0, store.fnSetInt("x", 1));
    EXPECT_TRUE(store.IsPending());  // the load stays pending
    EXPECT_EQ(0, store.CountOf(0));
    EXPECT_EQ(0, store.fnRemoveInt("x"));
    EXPECT_EQ(0, store.fnGetInt("x", n));
    EXPECT_EQ(0, store.fnArrayAddString("l", "v"));
    EXPECT_FALSE(store.IsModified());
    EXPECT_EQ(1, store.fnSave());  // pending: nothing differs, nothing written
    store.fnUpdateData();
  }
  EXPECT_EQ(strBefore, ReadBytes(DataPath()));
}

// A load that could not read its file leaves the reason where a host asks
// for it (zoGetLastFileFailure, from zoUnData.h): a container that is
// damaged or is none at all gives EBADMSG on the file's path. An INI file
// always reads; one whose content is no store's fails the load alone and
// leaves no failure of the file.
TEST_P(UndefDataRegression, UnreadableFileLeavesItsReason) {
  const char* pszCall = NULL;
  const char* pszPath = NULL;
  int nErrno = 0;
  if (GetParam() == Backend::Ini) {
    WriteUnreadable();
    CTestStore store(GetParam());
    Open(store);
    EXPECT_EQ(0, store.fnSetInt("x", 1));
    EXPECT_FALSE(zoGetLastFileFailure(NULL, NULL, NULL));
    return;
  }
  Seed();
  const std::string strGood = ReadBytes(DataPath());
  std::string strDamaged = strGood;
  strDamaged[strDamaged.size() / 2] ^= 0x20;
  const std::pair<const char*, std::string> s_cases[] = {
      {"damaged", strDamaged},
      {"not a container", "this is not a container of ours\n"},
  };
  for (const auto& c : s_cases) {
    zotest::WriteBytes(DataPath(), c.second);
    CTestStore store(GetParam());
    Open(store);
    EXPECT_EQ(0, store.fnSetInt("x", 1)) << c.first;
    ASSERT_TRUE(zoGetLastFileFailure(&pszCall, &nErrno, &pszPath)) << c.first;
    EXPECT_STREQ("", pszCall) << c.first;
    EXPECT_EQ(EBADMSG, nErrno) << c.first;
    // The path as the system names it: on Windows with the '\\' the
    // data-file path rule gives.
    std::string strPath = pszPath;
    for (char& ch : strPath)
      if (ch == '\\') ch = '/';
    EXPECT_EQ(DataPath(), strPath) << c.first;
    // Readable again: the next operation loads it, and the reason is gone.
    zotest::WriteBytes(DataPath(), strGood);
    EXPECT_EQ(1, IntOf(store, "seed")) << c.first;
    EXPECT_FALSE(zoGetLastFileFailure(NULL, NULL, NULL)) << c.first;
  }
}

TEST_P(UndefDataRegression, FailedLoadIsRetriedByTheNextOperation) {
  WriteUnreadable();
  CTestStore store(GetParam());
  Open(store);
  EXPECT_EQ(0, store.fnSetInt("x", 1));
  std::remove(DataPath().c_str());
  Seed();  // the file is readable now
  EXPECT_EQ(1, IntOf(store, "seed"));
  EXPECT_FALSE(store.IsPending());
}

TEST_P(UndefDataRegression, FileVanishedSinceLoadLoadsEmpty) {
  Seed();
  CTestStore store(GetParam());
  Open(store);
  std::remove(DataPath().c_str());
  int n = 0;
  EXPECT_EQ(0, store.fnGetInt("seed", n));  // missing name, not a failed load
  EXPECT_FALSE(store.IsPending());
  EXPECT_EQ(1, store.fnSetInt("seed", 3));
  EXPECT_EQ(1, store.fnSave());
  EXPECT_TRUE(FileExists(DataPath()));
}

TEST_P(UndefDataRegression, FailedFlushIsRetried) {
  // The data file's folder cannot be made while a plain file holds its name.
  std::string strBlocker = m_dir.File("sub");
  zotest::WriteBytes(strBlocker, "x");
  {
    CTestStore store(GetParam());
    ASSERT_EQ(TRUE, store.fnLoad((m_dir.Dir() + "sub/").c_str(), "d"));
    ASSERT_EQ(1, store.fnSetInt("x", 4));
    EXPECT_EQ(0, store.fnSave());
    store.fnUpdateData();
    EXPECT_TRUE(store.IsModified()) << "a failed flush keeps the change pending";
    std::remove(strBlocker.c_str());
  }  // the destructor's flush writes it now
  ASSERT_TRUE(FileExists(m_dir.File("sub/Nd")));
  CTestStore check(GetParam());
  ASSERT_EQ(TRUE, check.fnLoad((m_dir.Dir() + "sub/").c_str(), "d"));
  EXPECT_EQ(4, IntOf(check, "x"));
}

// Memory runs out at each allocation of a flush in turn: where the exception
// reaches the caller, the store is still modified, so a later flush (here the
// destructor's) writes the change after all.
TEST_P(UndefDataRegression, FlushCutShortByAnExceptionIsRetried) {
  Seed();
  BOOL bThrownOnce = FALSE;
  zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
    {
      CTestStore store(GetParam());
      Open(store);
      ASSERT_EQ(1, store.fnSetInt("x", static_cast<int>(run.Call())));
      run.Arm();
      try {
        store.fnUpdateData();
      } catch (CException* e) {
        e->Delete();
        bThrownOnce = TRUE;
        EXPECT_TRUE(store.IsModified()) << "the change is still to be written";
      }
      run.Disarm();
    }  // the destructor flushes what is still modified
    CTestStore check(GetParam());
    Open(check);
    int n = 0;
    ASSERT_EQ(1, check.fnGetInt("x", n));
    EXPECT_EQ(run.Call(), n);
    EXPECT_EQ(std::vector<std::string>{"Ndata"}, m_dir.Names()) << "nothing left beside the file";
  });
  EXPECT_TRUE(bThrownOnce) << "no allocation of the flush let an exception out";
}

TEST_P(UndefDataRegression, SaveOfUnboundStoreFails) {
  CTestStore store(GetParam());
  EXPECT_EQ(0, store.fnSave());
  EXPECT_EQ(0, store.fnInternalSave());
}

// A destructor cannot let an exception out: the store's flush on
// destruction catches what it raises.
static_assert(std::is_nothrow_destructible<CzoUndefData>::value, "the store's destructor never throws");

// Memory runs out at each allocation of the destructor's flush in turn: the
// destructor returns normally, nothing leaks, and the file holds either the
// old contents or the new ones.
TEST_P(UndefDataRegression, DestructorNeverThrows) {
  Seed();
  std::string strOld = ReadBytes(DataPath());
  zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
    CTestStore* pStore = new CTestStore(GetParam());
    Open(*pStore);
    ASSERT_EQ(1, pStore->fnSetInt("seed", 1));  // same contents, rewritten
    for (int i = 0; i < 3; i++) ASSERT_EQ(1, pStore->fnArrayAddString("list", "element"));
    ASSERT_EQ(1, pStore->fnRemoveStringArray("list"));
    run.Arm();
    delete pStore;
    run.Disarm();
    EXPECT_EQ(strOld, ReadBytes(DataPath()));
    EXPECT_EQ(std::vector<std::string>{"Ndata"}, m_dir.Names()) << "nothing left beside the file";
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, UndefDataRegression, testing::Values(Backend::Ini, Backend::Container),
                         zotest::BackendParamName());

// Where a case's text goes: the call that stores it, and whether the store
// holds it as written.
struct TextSlot {
  BOOL (*pfnApply)(CTestStore& store, const CString& str);
  bool (*pfnHolds)(CTestStore& store, const CString& str);
};

// TRUE when the two texts have the same bytes, NULs included.
bool fnSameBytes(const CString& strA, const CString& strB) {
  return strA.GetLength() == strB.GetLength() && memcmp(strA, strB, strA.GetLength()) == 0;
}

const TextSlot kIntName = {[](CTestStore& store, const CString& str) { return store.fnSetInt(str, 1); },
                           [](CTestStore& store, const CString& str) {
                             int n = 0;
                             return store.fnGetInt(str, n) && n == 1;
                           }};
const TextSlot kStringName = {[](CTestStore& store, const CString& str) { return store.fnSetString(str, "v"); },
                              [](CTestStore& store, const CString& str) {
                                CString strOut;
                                return store.fnGetString(str, strOut) && strOut == "v";
                              }};
const TextSlot kStringValue = {[](CTestStore& store, const CString& str) { return store.fnSetString("n", str); },
                               [](CTestStore& store, const CString& str) {
                                 CString strOut;
                                 return store.fnGetString("n", strOut) && fnSameBytes(strOut, str);
                               }};
const TextSlot kIntListName = {[](CTestStore& store, const CString& str) { return store.fnArrayAddInt(str, 1); },
                               [](CTestStore& store, const CString& str) {
                                 int n = 0;
                                 return store.fnGetIntFromArray(str, 0, n) && n == 1;
                               }};
const TextSlot kStringListName = {
    [](CTestStore& store, const CString& str) { return store.fnArrayAddString(str, "v"); },
    [](CTestStore& store, const CString& str) {
      CString strOut;
      return store.fnGetStringFromArray(str, 0, strOut) && strOut == "v";
    }};
const TextSlot kListElement = {[](CTestStore& store, const CString& str) { return store.fnArrayAddString("l", str); },
                               [](CTestStore& store, const CString& str) {
                                 CString strOut;
                                 return store.fnGetStringFromArray("l", 0, strOut) && fnSameBytes(strOut, str);
                               }};

// Text an INI file cannot carry, by where it goes. The container back end
// takes every one of these and gives it back as written.
struct TextCase {
  const char* pszWhat;   // what is wrong with it in an INI file
  const TextSlot& slot;  // where it goes
  std::string strText;   // the name or the value
};

const TextCase kUncarriable[] = {
    {"LF in an int name", kIntName, "a\nb"},
    {"CR in an int name", kIntName, "a\rb"},
    {"leading blank in a name", kIntName, " a"},
    {"trailing tab in a name", kStringName, "a\t"},
    {"quoted name", kStringName, "\"a\""},
    {"CRLF in a value", kStringValue, "line1\r\nline2"},
    {"leading blank in a value", kStringValue, " v"},
    {"trailing blank in a value", kStringValue, "v "},
    {"double-quoted value", kStringValue, "\"v\""},
    {"single-quoted value", kStringValue, "'v'"},
    {"two quotes", kStringValue, "\"\""},
    {"NUL in a value", kStringValue, std::string("v\0w", 3)},
    {"'=' in an int list name", kIntListName, "a=b"},
    {"'=' in a string list name", kStringListName, "=x"},
    {"LF in a list name", kIntListName, "l\n"},
    {"blank around a list name", kStringListName, " l"},
    {"LF in a list element", kListElement, "e\nf"},
    {"trailing blank in a list element", kListElement, "e "},
};

// Text that looks unusual but reads back as written in both back ends.
const TextCase kCarriable[] = {
    {"inner blanks", kStringValue, "a  b\tc"},
    {"one quote at one end", kStringValue, "'abc"},
    {"different quotes", kStringValue, "\"abc'"},
    {"a lone quote", kStringValue, "\""},
    {"'=' and brackets in a value", kStringValue, "=[x]=;#"},
    {"'=' in an int name", kIntName, "k=v"},
    {"bracket name", kStringName, "[s]"},
    {"value filling the read buffer", kStringValue, std::string(1023, 'y')},
    {"value beyond the read buffer", kStringValue, std::string(1024, 'x')},
    {"long value", kStringValue, std::string(70000, 'v')},
    {"name beyond the read buffer", kStringName, std::string(1024, 'n')},
    {"long list name", kIntListName, std::string(5000, 'l')},
    {"long element", kListElement, std::string(3000, 'e')},
    {"comment-like list name", kIntListName, ";x#"},
    {"bracketed list name", kStringListName, "[x]"},
    {"percent in a list name", kIntListName, "50%"},
    {"high bytes", kStringValue, "\xe6\x97\xa5\xff"},
    {"empty element", kListElement, ""},
};

// Stores the case's text where it goes: the call's result.
BOOL fnApply(CTestStore& store, const TextCase& tc) {
  return tc.slot.pfnApply(store, CString(tc.strText.data(), static_cast<int>(tc.strText.size())));
}

// TRUE when the store holds the case's text as written.
bool fnHolds(CTestStore& store, const TextCase& tc) {
  return tc.slot.pfnHolds(store, CString(tc.strText.data(), static_cast<int>(tc.strText.size())));
}

TEST(UndefDataIniRegression, RefusesTextTheIniFileCannotCarry) {
  for (const TextCase& tc : kUncarriable) {
    CTempDir dir;
    CTestStore store(Backend::Ini);
    ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
    EXPECT_EQ(0, fnApply(store, tc)) << tc.pszWhat;
    EXPECT_FALSE(store.IsModified()) << tc.pszWhat;  // nothing stored, nothing to write
    EXPECT_FALSE(fnHolds(store, tc)) << tc.pszWhat;
    for (int nKind = 0; nKind < 4; nKind++) EXPECT_EQ(0, store.CountOf(nKind)) << tc.pszWhat;
  }
}

TEST(UndefDataIniRegression, ContainerCarriesWhatIniRefuses) {
  for (const TextCase& tc : kUncarriable) {
    if (&tc.slot == &kStringValue && tc.strText.find('\0') != std::string::npos) continue;  // read up to NUL
    CTempDir dir;
    {
      CTestStore store(Backend::Container);
      ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
      EXPECT_EQ(1, fnApply(store, tc)) << tc.pszWhat;
    }
    CTestStore store(Backend::Container);
    ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
    EXPECT_TRUE(fnHolds(store, tc)) << tc.pszWhat;
  }
}

TEST(UndefDataIniRegression, CarriableTextRoundTripsInBothBackEnds) {
  for (Backend backend : {Backend::Ini, Backend::Container}) {
    for (const TextCase& tc : kCarriable) {
      CTempDir dir;
      {
        CTestStore store(backend);
        ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
        EXPECT_EQ(1, fnApply(store, tc)) << tc.pszWhat;
      }
      CTestStore store(backend);
      ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
      EXPECT_TRUE(fnHolds(store, tc)) << tc.pszWhat << (backend == Backend::Ini ? " (INI)" : " (container)");
    }
  }
}

// List names become part of the INI keys, which the INI file matches
// without regard to case: two lists of one kind may not differ by case only.
TEST(UndefDataIniRegression, RefusesListNamesEqualButForCase) {
  for (Backend backend : {Backend::Ini, Backend::Container}) {
    CTempDir dir;
    BOOL bIni = backend == Backend::Ini;
    {
      CTestStore store(backend);
      ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
      ASSERT_EQ(1, store.fnArrayAddInt("Ids", 1));
      ASSERT_EQ(1, store.fnArrayAddString("Ids", "a"));  // another kind: no clash
      ASSERT_EQ(1, store.fnArrayAddInt("Ids", 2));       // the same list
      EXPECT_EQ(!bIni, store.fnArrayAddInt("iDS", 3));
      EXPECT_EQ(!bIni, store.fnArrayAddString("IDS", "b"));
      EXPECT_EQ(1, store.fnSetInt("ids", 4));  // plain names are values, not keys
      EXPECT_EQ(1, store.fnSetInt("IDS", 5));
      EXPECT_EQ(1, store.fnArrayAddInt("Ids2", 6));  // not equal but for case
    }
    CTestStore store(backend);
    ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
    int n = 0;
    EXPECT_EQ(2, store.fnGetSizeOfIntArray("Ids"));
    EXPECT_EQ(1, store.fnGetIntFromArray("Ids", 1, n));
    EXPECT_EQ(2, n);
    EXPECT_EQ(bIni ? 0 : 1, store.fnGetSizeOfIntArray("iDS"));
    EXPECT_EQ(bIni ? 0 : 1, store.fnGetSizeOfStringArray("IDS"));
    EXPECT_EQ(1, store.fnGetInt("IDS", n));
    EXPECT_EQ(5, n);
    EXPECT_EQ(1, store.fnGetIntFromArray("Ids2", 0, n));
    EXPECT_EQ(6, n);
  }
}

}  // namespace
