// tests/store/UndefIndex_test.cpp — the store's look-ups by name give the
// linear first-match scan's answer in every case: through the store's own
// members (appends, removals, the load, fnRelease), through a derived class
// that changes the entry lists with the arrays' own members, with names that
// repeat or hold a NUL, when memory runs out, and, for the INI back end's
// check of a new list's name, without regard to case under each code page.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "PlatformFaults.h"
#include "UndefItem.h"
#include "UndefTestSupport.h"

namespace {

using zotest::Backend;
using zotest::CTempDir;
using zotest::CTestStore;

// The kinds fnFindIndex is asked about: the four, and two outside them.
const int kKinds[] = {-1, 0, 1, 2, 3, 4};

// A store whose derived class reaches into m_arrEntries the way a host's
// derived class may, through CPtrArray's own members, and which can say
// what the plain scan answers.
class CIndexStore : public CTestStore {
 public:
  using CTestStore::CTestStore;

  // The scan, written out: the first entry whose name's text up to its
  // first NUL equals the name's.
  int Scan(int nKind, const CString& strName) {
    if (nKind < 0 || nKind > 3) return -1;
    const CPtrArray& arr = m_arrEntries[nKind];
    for (int i = 0; i < arr.GetSize(); i++)
      if (strcmp(static_cast<CUndefItem*>(arr.GetAt(i))->fnGetName(), strName) == 0) return i;
    return -1;
  }
  CPtrArray& Entries(int nKind) { return m_arrEntries[nKind]; }

  // Changes through the array's members, as a derived class may make them.
  void Swap(int nKind, int i, int j) {
    CPtrArray& arr = m_arrEntries[nKind];
    void* p = arr[i];
    arr[i] = arr[j];
    arr[j] = p;
  }
  void MoveToEnd(int nKind, int i) {
    CPtrArray& arr = m_arrEntries[nKind];
    void* p = arr.GetAt(i);
    arr.RemoveAt(i);
    arr.Add(p);
  }
  // A new int or string entry named like entry i, put first.
  void DuplicateFirst(int nKind, int i) {
    CPtrArray& arr = m_arrEntries[nKind];
    const CString strName = static_cast<CUndefItem*>(arr.GetAt(i))->fnGetName();
    CUndefItem* pNew = nKind == 0 ? static_cast<CUndefItem*>(new CUndefIntItem(strName, 7))
                                  : static_cast<CUndefItem*>(new CUndefStringItem(strName, "dup"));
    m_setMade.insert(pNew);
    arr.SetSize(arr.GetSize() + 1);
    for (int k = arr.GetSize() - 1; k > 0; k--) arr.SetAt(k, arr.GetAt(k - 1));
    arr.SetAt(0, pNew);
  }
  void DeleteAt(int nKind, int i) {
    CPtrArray& arr = m_arrEntries[nKind];
    CUndefItem* p = static_cast<CUndefItem*>(arr.GetAt(i));
    arr.RemoveAt(i);
    Destroy(p);
  }
  // An entry taken out of the lists: one this class made is deleted; one
  // the store made is only destroyed, its memory being the store's.
  void Destroy(CUndefItem* p) {
    if (m_setMade.erase(p) > 0)
      delete p;
    else
      p->~CUndefItem();
  }
  // Forgets the entries made here that the lists no longer hold: the
  // store deleted them when it removed them, and their addresses may come
  // back as entries of the store's own, which must not be deleted here.
  void ForgetDeleted() {
    std::set<CUndefItem*> setHeld;
    for (const CPtrArray& arr : m_arrEntries)
      for (int i = 0; i < arr.GetSize(); i++) setHeld.insert(static_cast<CUndefItem*>(arr.GetAt(i)));
    for (auto it = m_setMade.begin(); it != m_setMade.end();)
      it = setHeld.count(*it) > 0 ? std::next(it) : m_setMade.erase(it);
  }
  void Reverse(int nKind) {
    CPtrArray& arr = m_arrEntries[nKind];
    for (int i = 0, j = arr.GetSize() - 1; i < j; i++, j--) {
      void* p = arr.ElementAt(i);
      arr.ElementAt(i) = arr.ElementAt(j);
      arr.ElementAt(j) = p;
    }
  }

 private:
  std::set<CUndefItem*> m_setMade;  // entries made here with new
};

// Every kind and every name of the pool: the store's answer is the scan's.
void ExpectSameAsScan(CIndexStore& store, const std::vector<CString>& arrNames) {
  for (int nKind : kKinds)
    for (const CString& strName : arrNames)
      ASSERT_EQ(store.Scan(nKind, strName), store.fnFindIndex(nKind, strName))
          << "kind " << nKind << ", name \"" << static_cast<LPCSTR>(strName) << "\"";
}

// Names "n0" ... and a few that look alike: the empty name, a case variant,
// and texts holding a NUL (equal to the text before it).
std::vector<CString> NamePool(int nCount) {
  std::vector<CString> arr;
  for (int i = 0; i < nCount; i++) arr.emplace_back(("n" + std::to_string(i)).c_str());
  arr.emplace_back("");
  arr.emplace_back("N1");
  arr.emplace_back("n1\0tail", 7);
  arr.emplace_back("\0n2", 3);
  return arr;
}

class UndefIndexTest : public testing::Test {
 protected:
  void Open(CIndexStore& store) {
    store.SetAutoSave(FALSE);
    ASSERT_EQ(TRUE, store.fnLoad(m_dir.Dir().c_str(), "d"));
  }
  CTempDir m_dir;
};

// Random sequences of the store's own operations, mixed with changes a
// derived class makes through the arrays, and sizes from a few entries to a
// few hundred: after every step each look-up is the scan's.
TEST_F(UndefIndexTest, LookUpsFollowEveryChange) {
  for (int nPool : {6, 40, 300}) {
    SCOPED_TRACE("pool of " + std::to_string(nPool));
    std::vector<CString> arrNames = NamePool(nPool);
    std::mt19937 rng(20241224u + nPool);
    CIndexStore store(Backend::Container);
    Open(store);
    int nValue = 0;
    CString strValue;
    for (int nStep = 0; nStep < 3000; nStep++) {
      const CString& strName = arrNames[rng() % arrNames.size()];
      int nKind = static_cast<int>(rng() % 4);
      switch (rng() % 16) {
        case 0:
        case 1:
        case 2:
        case 3:
          // Mostly growth, so that the lists pass the indexed size.
          if (nKind == 0) store.fnSetInt(strName, nStep);
          if (nKind == 1) store.fnSetString(strName, "v");
          if (nKind == 2) store.fnArrayAddInt(strName, nStep);
          if (nKind == 3) store.fnArrayAddString(strName, "e");
          break;
        case 4:
        case 5:
          if (nKind == 0) store.fnRemoveInt(strName);
          if (nKind == 1) store.fnRemoveString(strName);
          if (nKind == 2) store.fnRemoveIntArray(strName);
          if (nKind == 3) store.fnRemoveStringArray(strName);
          break;
        case 6:
          store.fnGetInt(strName, nValue);
          store.fnGetString(strName, strValue);
          break;
        case 7:
          if (store.CountOf(nKind) > 1) store.Swap(nKind, rng() % store.CountOf(nKind), rng() % store.CountOf(nKind));
          break;
        case 8:
          if (store.CountOf(nKind) > 0) store.MoveToEnd(nKind, rng() % store.CountOf(nKind));
          break;
        case 9:
          if (nKind < 2 && store.CountOf(nKind) > 0) store.DuplicateFirst(nKind, rng() % store.CountOf(nKind));
          break;
        case 10:
          if (store.CountOf(nKind) > 0) store.DeleteAt(nKind, rng() % store.CountOf(nKind));
          break;
        case 11:
          store.Reverse(nKind);
          break;
        case 12:
          // A derived change, then the store's own change before any look-up:
          // the store's removal must not hide the other one.
          if (store.CountOf(nKind) > 2) {
            store.Swap(nKind, 0, store.CountOf(nKind) - 1);
            store.fnRemoveInt(strName);
            store.fnRemoveString(strName);
          }
          break;
        case 13:
          if (rng() % 64 == 0) store.fnRelease();
          break;
        default:
          break;
      }
      store.ForgetDeleted();
      ExpectSameAsScan(store, arrNames);
      if (testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "at step " << nStep;
        return;
      }
    }
  }
}

// A derived class that empties a list and fills it anew, in another order
// and with other names, behind a store that had indexed it.
TEST_F(UndefIndexTest, ListRebuiltBehindTheStore) {
  CIndexStore store(Backend::Container);
  Open(store);
  std::vector<CString> arrNames = NamePool(50);
  for (int i = 0; i < 50; i++) ASSERT_EQ(1, store.fnSetInt(arrNames[i], i));
  ExpectSameAsScan(store, arrNames);
  // Take every entry out, then put them back reversed.
  std::vector<void*> arrItems;
  for (int i = 0; i < store.CountOf(0); i++) arrItems.push_back(store.Entries(0).GetAt(i));
  store.Entries(0).RemoveAll();
  EXPECT_EQ(-1, store.fnFindIndex(0, arrNames[3]));
  // An append by the store right after the change, before any other look-up.
  store.Entries(0).SetSize(0);
  for (auto it = arrItems.rbegin(); it != arrItems.rend(); ++it) store.Entries(0).Add(*it);
  ASSERT_EQ(1, store.fnSetInt("fresh", 1));
  ExpectSameAsScan(store, arrNames);
  EXPECT_EQ(0, store.fnFindIndex(0, arrNames[49]));
  EXPECT_EQ(50, store.fnFindIndex(0, "fresh"));
  int n = -1;
  EXPECT_EQ(1, store.fnGetInt(arrNames[10], n));
  EXPECT_EQ(10, n);
  // Emptied behind the store, which then appends at once: the append must
  // not be taken for the only change.
  arrItems.clear();
  for (int i = 0; i < store.CountOf(0); i++) arrItems.push_back(store.Entries(0).GetAt(i));
  store.Entries(0).RemoveAll();
  ASSERT_EQ(1, store.fnSetInt("alone", 2));
  for (int i = 0; i < 10; i++) ASSERT_EQ(1, store.fnSetInt(arrNames[i + 20], i));
  ExpectSameAsScan(store, arrNames);
  EXPECT_EQ(0, store.fnFindIndex(0, "alone"));
  for (void* p : arrItems) store.Destroy(static_cast<CUndefItem*>(p));
}

// Every member an array offers that could hide a change from whoever
// watches it: the stand-in's arrays once had a public ResetChangeCount(),
// which set back the count of changes the index watched. Where an array
// still has it, a derived class calls it; elsewhere nothing is called.
template <class TArray>
auto HideChanges(TArray& arr, int) -> decltype(arr.ResetChangeCount(), void()) {
  arr.ResetChangeCount();
}
template <class TArray>
void HideChanges(TArray&, long) {}

// A derived class swapped two entries of an indexed list through the
// array's members and then set back the array's count of changes: the
// index went on answering from its tables, so a name that the scan finds at
// position 10 gave -1, its value read as missing, and a set of it added a
// second entry of that name. Every answer must stay the scan's, whatever
// the derived class calls.
TEST(UndefIndexRegression, LookUpsStayTheScansWhenADerivedClassHidesItsChanges) {
  CTempDir dir;
  CIndexStore store(Backend::Container);
  store.SetAutoSave(FALSE);
  ASSERT_EQ(TRUE, store.fnLoad(dir.Dir().c_str(), "d"));
  std::vector<CString> arrNames = NamePool(20);
  for (int i = 0; i < 20; i++) ASSERT_EQ(1, store.fnSetInt(arrNames[i], i));
  ExpectSameAsScan(store, arrNames);  // the list is indexed now
  store.Swap(0, 3, 10);
  HideChanges(store.Entries(0), 0);
  EXPECT_EQ(10, store.fnFindIndex(0, "n3"));
  EXPECT_EQ(3, store.fnFindIndex(0, "n10"));
  int n = -1;
  EXPECT_EQ(1, store.fnGetInt("n3", n));
  EXPECT_EQ(3, n);
  ASSERT_EQ(1, store.fnSetInt("n3", 33));
  EXPECT_EQ(20, store.CountOf(0)) << "a set of a name present added an entry";
  EXPECT_EQ(1, store.fnGetInt("n3", n));
  EXPECT_EQ(33, n);
  // The same with a change made through a reference the array handed out,
  // and the list rebuilt wholesale.
  store.Reverse(0);
  HideChanges(store.Entries(0), 0);
  ExpectSameAsScan(store, arrNames);
  store.MoveToEnd(0, 0);
  HideChanges(store.Entries(0), 0);
  ExpectSameAsScan(store, arrNames);
}

// A file whose entries repeat a name (written by hand): the first is found,
// and once it is removed, the next one.
TEST_F(UndefIndexTest, RepeatedNamesFromAFileGiveTheFirst) {
  std::string strText = "[m]\ni_c=20\n[i_v]\n";
  for (int i = 0; i < 20; i++) {
    std::string strName = (i % 5 == 0) ? "twin" : "k" + std::to_string(i);
    strText += "n" + std::to_string(i) + "=" + strName + "\nv" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  }
  zotest::WriteBytes(m_dir.File("Nd"), strText);
  CIndexStore store(Backend::Ini);
  Open(store);
  for (int nFirst : {0, 5, 10, 15}) {
    int n = -1;
    ASSERT_EQ(1, store.fnGetInt("twin", n));
    EXPECT_EQ(nFirst, n);
    EXPECT_EQ(store.Scan(0, "twin"), store.fnFindIndex(0, "twin"));
    ASSERT_EQ(1, store.fnRemoveInt("twin"));
    EXPECT_EQ(store.Scan(0, "k19"), store.fnFindIndex(0, "k19"));
  }
  int n = 0;
  EXPECT_EQ(0, store.fnGetInt("twin", n));
}

// Memory runs out at each allocation of a look-up that has to index a list
// anew, and of a set and an append on indexed lists: every answer is still
// the scan's, and nothing leaks.
TEST_F(UndefIndexTest, AnswersStayExactWhenMemoryRunsOut) {
  std::vector<CString> arrNames = NamePool(30);
  zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
    CIndexStore store(Backend::Container);
    Open(store);
    for (int i = 0; i < 30; i++) {
      ASSERT_EQ(1, store.fnSetInt(arrNames[i], i));
      ASSERT_EQ(1, store.fnArrayAddInt(arrNames[i], i));
    }
    store.Swap(0, 0, 29);  // every table must be built again
    const CString strNew("new");
    run.Arm();
    int n = -1;
    BOOL bGot = store.fnGetInt(arrNames[29], n);
    BOOL bSet = store.fnSetInt(strNew, 1);
    BOOL bAdded = store.fnArrayAddInt(strNew, 2);
    run.Disarm();
    EXPECT_EQ(1, bGot);
    EXPECT_EQ(29, n);
    EXPECT_EQ(bSet ? 30 : -1, store.fnFindIndex(0, strNew));
    EXPECT_EQ(bAdded ? 30 : -1, store.fnFindIndex(2, strNew));
    ExpectSameAsScan(store, arrNames);
  });
}

// The INI back end refuses a new list whose name equals another list's of
// that kind but for the case of ASCII letters that are characters of their
// own: a trail byte of a double-byte character never folds. Each case runs
// with the lists few enough to be scanned and many enough to be indexed.
struct FoldCase {
  int nCodePage;
  const char* pszOld;  // the list already there
  const char* pszNew;  // the list being made
  BOOL bAccepted;
};
const FoldCase kFoldCases[] = {
    {65001, "Ids", "iDS", FALSE},
    {65001, "Ids", "Ids2", TRUE},
    {1252, "k\x83\x41", "k\x83\x61", FALSE},  // no lead bytes: 0x41 and 0x61 are letters
    {932, "k\x83\x41", "k\x83\x61", TRUE},    // katakana: the trail bytes differ
    {932, "K\x83\x41", "k\x83\x41", FALSE},   // the ASCII letter still folds
    {932, "\x83\x41Z", "\x83\x41z", FALSE},   // and so does one after a double-byte character
    {932, "a\x83", "A\x83", FALSE},           // a lead byte at the end stands alone
    {936, "\x81\x5A", "\x81\x7A", TRUE},      // trail bytes 'Z' and 'z'
    {949, "x\xB0\x41y", "X\xB0\x61Y", TRUE},
    {950, "x\xA4\x42y", "X\xA4\x42Y", FALSE},
};

class UndefIndexFoldTest : public UndefIndexTest {
 protected:
  void TearDown() override { _setmbcp(65001); }
};

TEST_F(UndefIndexFoldTest, NewListNamesEqualButForCaseAreRefused) {
  for (const FoldCase& c : kFoldCases) {
    for (int nFillers : {0, 20}) {
      SCOPED_TRACE(std::to_string(c.nCodePage) + " \"" + c.pszOld + "\" / \"" + c.pszNew + "\", " +
                   std::to_string(nFillers) + " other lists");
      ASSERT_EQ(0, _setmbcp(c.nCodePage));
      CIndexStore store(Backend::Ini);
      Open(store);
      for (int i = 0; i < nFillers; i++) {
        ASSERT_EQ(1, store.fnArrayAddInt(("f" + std::to_string(i)).c_str(), i));
        ASSERT_EQ(1, store.fnArrayAddString(("f" + std::to_string(i)).c_str(), "s"));
      }
      ASSERT_EQ(1, store.fnArrayAddInt(c.pszOld, 1));
      ASSERT_EQ(1, store.fnArrayAddString(c.pszOld, "s"));
      EXPECT_EQ(c.bAccepted, store.fnArrayAddInt(c.pszNew, 2));
      EXPECT_EQ(c.bAccepted, store.fnArrayAddString(c.pszNew, "t"));
      EXPECT_EQ(c.bAccepted ? 1 : 0, store.fnGetSizeOfIntArray(c.pszNew));
      // Once the old list is gone the name is free.
      ASSERT_EQ(1, store.fnRemoveIntArray(c.pszOld));
      if (!c.bAccepted) {
        EXPECT_EQ(1, store.fnArrayAddInt(c.pszNew, 3));
      }
    }
  }
}

// The fold depends on the code page: what was checked under one page is
// checked again under the next.
TEST_F(UndefIndexFoldTest, CodePageChangeIsSeen) {
  CIndexStore store(Backend::Ini);
  Open(store);
  for (int i = 0; i < 20; i++) ASSERT_EQ(1, store.fnArrayAddInt(("f" + std::to_string(i)).c_str(), i));
  ASSERT_EQ(1, store.fnArrayAddInt("k\x83\x41", 1));
  EXPECT_EQ(0, store.fnArrayAddInt("k\x83\x61", 2));  // 65001: 'A' and 'a'
  ASSERT_EQ(0, _setmbcp(932));
  EXPECT_EQ(1, store.fnArrayAddInt("k\x83\x61", 2));  // a katakana each
  EXPECT_EQ(0, store.fnArrayAddInt("K\x83\x61", 3));
  ASSERT_EQ(0, _setmbcp(65001));
  EXPECT_EQ(0, store.fnArrayAddInt("K\x83\x41", 3));  // both lists' names, folded
  EXPECT_EQ(1, store.fnArrayAddInt("K\x83\x42", 3));
  // Checked under 932 first, then under 65001.
  ASSERT_EQ(0, _setmbcp(932));
  CIndexStore other(Backend::Ini);
  other.SetAutoSave(FALSE);
  ASSERT_EQ(TRUE, other.fnLoad(m_dir.Dir().c_str(), "e"));
  for (int i = 0; i < 20; i++) ASSERT_EQ(1, other.fnArrayAddInt(("f" + std::to_string(i)).c_str(), i));
  ASSERT_EQ(1, other.fnArrayAddInt("k\x83\x41", 1));
  ASSERT_EQ(0, _setmbcp(65001));
  EXPECT_EQ(0, other.fnArrayAddInt("k\x83\x61", 2));
}

}  // namespace
