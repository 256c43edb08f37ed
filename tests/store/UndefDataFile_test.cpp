// tests/store/UndefDataFile_test.cpp — the store's data-file layout and
// its load and save procedures: the exact bytes of both back ends, hand-made
// files, element keys, counts, foreign data kept, allocation failure at
// every step of a load and a save, and the all-or-nothing save.
#include <errno.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mbcs.h"
#include "PlatformFaults.h"
#include "TestSeams.h"
#include "UndefTestSupport.h"

namespace {

using zotest::Backend;
using zotest::ContainerView;
using zotest::Crlf;
using zotest::CTempDir;
using zotest::CTestStore;
using zotest::FileExists;
using zotest::IntBytes;
using zotest::ReadBytes;
using zotest::ReadEntries;
using zotest::WriteBytes;
using zotest::WriteEntries;

// Each test runs once per back end, chosen by GetParam(). Most tests write by letting a CTestStore
// go out of scope: its destruction saves pending changes unless SetAutoSave(FALSE) was called.
// That is why the stores sit in inner blocks, and why the file is read only after the block has
// closed.
class UndefDataFileTest : public testing::TestWithParam<Backend> {
 protected:
  // The file name is "N" plus the name given to fnLoad, so this path and the "d" in Open() must
  // change together.
  std::string DataPath() const { return m_dir.File("Nd"); }
  // fnLoad only marks the load as pending; the values are read by the first operation that needs
  // them, or by an explicit fnInternalLoad. A failing ASSERT in this helper returns from the
  // helper alone, not from the test that called it.
  void Open(CTestStore& store) { ASSERT_EQ(TRUE, store.fnLoad(m_dir.Dir().c_str(), "d")); }
  bool Ini() const { return GetParam() == Backend::Ini; }

  // Writes a hand-made data file: INI text, or the same keys as container
  // entries (section + key; ints as 4 bytes).
  struct Key {
    // strValue holds decimal text for ints as well. bInt matters only for the container, where it
    // selects the 4-byte form instead of the text.
    std::string strSection, strKey, strValue;
    bool bInt;
  };
  // Keys of one section must stand next to each other in the list, because the INI branch writes a
  // header whenever the section differs from that of the key before. The container branch has no
  // headers and puts the section in front of each key: section "i_v" with key "n0" becomes entry
  // "i_vn0".
  void WriteHandMade(const std::vector<Key>& keys) {
    if (Ini()) {
      std::string strText, strSection;
      for (const Key& key : keys) {
        if (key.strSection != strSection) {
          strText += "[" + key.strSection + "]\r\n";
          strSection = key.strSection;
        }
        strText += key.strKey + "=" + key.strValue + "\r\n";
      }
      WriteBytes(DataPath(), strText);
    } else {
      std::vector<std::pair<std::string, std::string>> entries;
      // An int such as "5" becomes its 4 bytes here, while the INI branch writes the digits.
      // Strings go in unchanged in both.
      for (const Key& key : keys)
        entries.push_back(
            {key.strSection + key.strKey, key.bInt ? IntBytes(atoi(key.strValue.c_str())) : key.strValue});
      ASSERT_TRUE(WriteEntries(DataPath(), entries));
    }
  }
  static Key I(const char* pszSection, const char* pszKey, int n) {
    return {pszSection, pszKey, std::to_string(n), true};
  }
  static Key S(const char* pszSection, const char* pszKey, const char* psz) { return {pszSection, pszKey, psz, false}; }

  // A store of all four kinds, two entries each.
  static void Fill(CTestStore& store) {
    // The order of these calls fixes the positions that ExpectFilled checks: within a kind, the
    // first name added gets index 0 and the second index 1. "ids" takes three elements but remains
    // one entry.
    ASSERT_EQ(1, store.fnSetInt("one", 1));
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so its
    // negation would not be an int constant. It checks that the sign and full range survive both
    // the text and the 4-byte form.
    ASSERT_EQ(1, store.fnSetInt("minus", -2147483647 - 1));
    ASSERT_EQ(1, store.fnSetString("s", "text"));
    // An empty string must come back as a present entry with an empty value, not as a missing
    // name.
    ASSERT_EQ(1, store.fnSetString("empty", ""));
    for (int i = 0; i < 3; i++) ASSERT_EQ(1, store.fnArrayAddInt("ids", 10 + i));
    ASSERT_EQ(1, store.fnArrayAddInt("solo", -1));
    ASSERT_EQ(1, store.fnArrayAddString("names", "a"));
    ASSERT_EQ(1, store.fnArrayAddString("names", "b c"));
    ASSERT_EQ(1, store.fnArrayAddString("names2", "z"));
  }
  static void ExpectFilled(CTestStore& store) {
    // Does nothing if the store is already loaded, so this helper works on a store that is still
    // pending as well as on one read before.
    ASSERT_EQ(1, store.fnInternalLoad());
    const char* pszInts[] = {"one", "minus"};
    const char* pszStrings[] = {"s", "empty"};
    const char* pszIntLists[] = {"ids", "solo"};
    const char* pszStringLists[] = {"names", "names2"};
    for (int i = 0; i < 2; i++) {
      // The first argument of fnFindIndex is the kind: 0 ints, 1 strings, 2 int lists, 3 string
      // lists. CountOf uses the same numbers.
      EXPECT_EQ(i, store.fnFindIndex(0, pszInts[i]));
      EXPECT_EQ(i, store.fnFindIndex(1, pszStrings[i]));
      EXPECT_EQ(i, store.fnFindIndex(2, pszIntLists[i]));
      EXPECT_EQ(i, store.fnFindIndex(3, pszStringLists[i]));
    }
    int n = 0;
    CString str;
    EXPECT_TRUE(store.fnGetInt("one", n) && n == 1);
    EXPECT_TRUE(store.fnGetInt("minus", n) && n == -2147483647 - 1);
    EXPECT_TRUE(store.fnGetString("s", str) && str == "text");
    EXPECT_TRUE(store.fnGetString("empty", str) && str.IsEmpty());
    EXPECT_EQ(3, store.fnGetSizeOfIntArray("ids"));
    for (int i = 0; i < 3; i++) EXPECT_TRUE(store.fnGetIntFromArray("ids", i, n) && n == 10 + i);
    EXPECT_TRUE(store.fnGetIntFromArray("solo", 0, n) && n == -1);
    EXPECT_EQ(2, store.fnGetSizeOfStringArray("names"));
    EXPECT_TRUE(store.fnGetStringFromArray("names", 1, str) && str == "b c");
    EXPECT_TRUE(store.fnGetStringFromArray("names2", 0, str) && str == "z");
  }

  // As a fixture member it gives each test its own folder, and it outlives the stores local to a
  // test body, whose destructors may still write into it.
  CTempDir m_dir;  // holds the data file
};

TEST_P(UndefDataFileTest, RoundTripKeepsEveryValueAtItsPosition) {
  {
    CTestStore store(GetParam());
    Open(store);
    // No fnSave follows: the end of this block writes the file, so the test also covers saving on
    // destruction.
    Fill(store);
  }
  CTestStore store(GetParam());
  Open(store);
  EXPECT_EQ(1, store.fnInternalLoad());
  // Loading fills the store through the same lists that changes go to, yet must not count as a
  // change. Otherwise merely opening and closing a store would rewrite the file.
  EXPECT_FALSE(store.IsModified());
  ExpectFilled(store);
  // A second round trip gives the same bytes.
  std::string strFirst = ReadBytes(DataPath());
  // The store is unmodified here, but an explicit fnSave still succeeds, and equal bytes show that
  // the layout depends on the contents alone and not on how they got there.
  EXPECT_EQ(1, store.fnSave());
  EXPECT_EQ(strFirst, ReadBytes(DataPath()));
}

TEST_P(UndefDataFileTest, LoadWithNothingPendingChangesNothing) {
  CTestStore store(GetParam());
  Open(store);
  ASSERT_EQ(1, store.fnSetInt("a", 1));
  // fnSetInt has already done the pending load, so this call must return 1 without reading again.
  // A second read would drop the unsaved "a", leaving a count of 0 and a store no longer marked as
  // modified.
  EXPECT_EQ(1, store.fnInternalLoad());
  EXPECT_TRUE(store.IsModified());
  EXPECT_EQ(1, store.CountOf(0));
}

TEST_P(UndefDataFileTest, EmptyStoreWritesTheFourCounts) {
  CTestStore store(GetParam());
  Open(store);
  // No file exists yet and nothing was set, but an explicit save still creates the file with zero
  // counts for the four kinds.
  EXPECT_EQ(1, store.fnSave());
  if (Ini()) {
    EXPECT_EQ(Crlf("[m]\ni_c=0\ns_c=0\nia_c=0\nsa_c=0\n"), ReadBytes(DataPath()));
  } else {
    ContainerView view = ReadEntries(DataPath(), {"mi_c", "ms_c", "mia_c", "msa_c"});
    // A negative nOpen means that the container could not be opened. It is checked first, since
    // lookups in the view would otherwise fail for the wrong reason.
    ASSERT_GE(view.nOpen, 0);
    for (const char* psz : {"mi_c", "ms_c", "mia_c", "msa_c"}) {
      ASSERT_TRUE(view.Has(psz)) << psz;
      EXPECT_EQ(IntBytes(0), view[psz]) << psz;
    }
  }
  CTestStore again(GetParam());
  Open(again);
  EXPECT_EQ(1, again.fnInternalLoad());
  for (int nKind = 0; nKind < 4; nKind++) EXPECT_EQ(0, again.CountOf(nKind));
}

TEST_P(UndefDataFileTest, ExactLayoutOfAllKinds) {
  CTestStore store(GetParam());
  Open(store);
  ASSERT_EQ(1, store.fnSetInt("n", -5));
  ASSERT_EQ(1, store.fnSetString("greet", "hi there"));
  ASSERT_EQ(1, store.fnArrayAddInt("ids", 7));
  ASSERT_EQ(1, store.fnArrayAddInt("ids", 9));
  ASSERT_EQ(1, store.fnArrayAddString("tags", "x"));
  ASSERT_EQ(1, store.fnSave());
  if (Ini()) {
    // Ints and strings are stored as a name n<i> and a value v<i>. A list has a name n<i>, a count
    // c<i> and one key per element, built from the list's name and the element's index: iv_ids_1
    // is element 1 of "ids". Sections of kinds without entries do not appear, as the test of the
    // empty store shows.
    EXPECT_EQ(Crlf("[m]\ni_c=1\ns_c=1\nia_c=1\nsa_c=1\n"
                   "[i_v]\nn0=n\nv0=-5\n"
                   "[s_v]\nn0=greet\nv0=hi there\n"
                   "[ia_v]\nn0=ids\nc0=2\niv_ids_0=7\niv_ids_1=9\n"
                   "[sa_v]\nn0=tags\nc0=1\nsv_tags_0=x\n"),
              ReadBytes(DataPath()));
  } else {
    // Entry names are section and key run together, so "ia_v" with "c0" is "ia_vc0" and "ia_v"
    // with "iv_ids_0" is "ia_viv_ids_0".
    ContainerView view =
        ReadEntries(DataPath(), {"mi_c", "ms_c", "mia_c", "msa_c", "i_vn0", "i_vv0", "s_vn0", "s_vv0", "ia_vn0",
                                 "ia_vc0", "ia_viv_ids_0", "ia_viv_ids_1", "sa_vn0", "sa_vc0", "sa_vsv_tags_0"});
    ASSERT_GE(view.nOpen, 0);
    // The 15 are 4 counts, 2 for the int, 2 for the string, 4 for the int list (name, count, two
    // elements) and 3 for the string list with its single element.
    ASSERT_EQ(15u, view.entries.size());
    EXPECT_EQ(IntBytes(1), view["mi_c"]);
    EXPECT_EQ(IntBytes(1), view["msa_c"]);
    EXPECT_EQ("n", view["i_vn0"]);
    EXPECT_EQ(IntBytes(-5), view["i_vv0"]);
    EXPECT_EQ("greet", view["s_vn0"]);
    EXPECT_EQ("hi there", view["s_vv0"]);
    EXPECT_EQ("ids", view["ia_vn0"]);
    EXPECT_EQ(IntBytes(2), view["ia_vc0"]);
    EXPECT_EQ(IntBytes(7), view["ia_viv_ids_0"]);
    EXPECT_EQ(IntBytes(9), view["ia_viv_ids_1"]);
    EXPECT_EQ(IntBytes(1), view["sa_vc0"]);
    EXPECT_EQ("x", view["sa_vsv_tags_0"]);
  }
}

// Element keys carry the list's name unformatted: a, a_1, 50% and the empty
// name each get their own keys.
TEST_P(UndefDataFileTest, ElementKeysOfAwkwardListNames) {
  // The long one makes entry names of several hundred bytes.
  const std::string strLong(300, 'L');
  // "a" and "a_1" are close to colliding: element 1 of "a" is iv_a_1, and element 1 of "a_1" is
  // iv_a_1_1. "50%" would be garbled if the name were used as a format string, and the empty name
  // leaves two underscores in a row, as in iv__0.
  const char* pszNames[] = {"a", "a_1", "50%", "", strLong.c_str()};
  const int nNames = static_cast<int>(sizeof pszNames / sizeof pszNames[0]);
  {
    CTestStore store(GetParam());
    Open(store);
    for (int i = 0; i < nNames; i++)
      for (int j = 0; j < 2; j++) {
        // The value i * 10 + j tells which list and element it belongs to, so a value read from
        // the wrong key is noticed. Element 1 of "50%" (i = 2), for instance, is 21.
        ASSERT_EQ(1, store.fnArrayAddInt(pszNames[i], i * 10 + j));
        ASSERT_EQ(1, store.fnArrayAddString(pszNames[i], std::to_string(i * 10 + j).c_str()));
      }
  }
  std::vector<std::string> keys;
  for (const char* psz : pszNames)
    for (int j = 0; j < 2; j++) {
      keys.push_back(std::string("iv_") + psz + "_" + std::to_string(j));
      keys.push_back(std::string("sv_") + psz + "_" + std::to_string(j));
    }
  if (Ini()) {
    std::string strText = ReadBytes(DataPath());
    for (int i = 0; i < nNames; i++)
      for (int j = 0; j < 2; j++) {
        std::string strValue = std::to_string(i * 10 + j);
        // The line break on both sides ties the match to a whole line. Without the last one,
        // "iv_a_1=1" would also be found at the start of a line that holds a longer number.
        EXPECT_NE(std::string::npos, strText.find("\r\niv_" + std::string(pszNames[i]) + "_" + std::to_string(j) + "=" +
                                                  strValue + "\r\n"));
        EXPECT_NE(std::string::npos, strText.find("\r\nsv_" + std::string(pszNames[i]) + "_" + std::to_string(j) + "=" +
                                                  strValue + "\r\n"));
      }
    EXPECT_NE(std::string::npos, strText.find("\r\niv__0=30\r\n"));
  } else {
    std::vector<std::string> entries;
    // The first letter of the key gives the section: iv_ keys belong to "ia_v" and sv_ keys to
    // "sa_v".
    for (const std::string& strKey : keys) entries.push_back((strKey[0] == 'i' ? "ia_v" : "sa_v") + strKey);
    ContainerView view = ReadEntries(DataPath(), entries);
    ASSERT_GE(view.nOpen, 0);
    // With 5 names, 2 elements and 2 kinds, 20 entries are asked for and as many must be found. A
    // name that was cut short or mangled would leave some of them out.
    EXPECT_EQ(entries.size(), view.entries.size());
    // The number shows the owner: 11 is element 1 of "a_1" (1 * 10 + 1), and the 1 below is
    // element 1 of "a" (0 * 10 + 1).
    EXPECT_EQ(IntBytes(11), view["ia_viv_a_1_1"]);
    EXPECT_EQ(IntBytes(1), view["ia_viv_a_1"]);
    EXPECT_EQ(IntBytes(20), view["ia_viv_50%_0"]);
    EXPECT_EQ("31", view["sa_vsv__1"]);
  }
  CTestStore store(GetParam());
  Open(store);
  for (int i = 0; i < nNames; i++) {
    ASSERT_EQ(2, store.fnGetSizeOfIntArray(pszNames[i])) << pszNames[i];
    for (int j = 0; j < 2; j++) {
      int n = 0;
      CString str;
      EXPECT_TRUE(store.fnGetIntFromArray(pszNames[i], j, n) && n == i * 10 + j) << pszNames[i];
      EXPECT_TRUE(store.fnGetStringFromArray(pszNames[i], j, str) && str == std::to_string(i * 10 + j).c_str());
    }
  }
}

TEST_P(UndefDataFileTest, HandMadeFileWithRepeatedNamesAndMissingPositions) {
  // The int count of 4 covers three written positions, one of them repeating "x". Of two string
  // positions only the second is written. The string list is complete, but its kind has a count of
  // -1, so a loader that looked at the keys rather than the count would wrongly find "never".
  WriteHandMade({I("m", "i_c", 4),         I("m", "s_c", 2),         I("m", "ia_c", 3),           I("m", "sa_c", -1),
                 S("i_v", "n0", "x"),      I("i_v", "v0", 1),        S("i_v", "n1", "y"),         I("i_v", "v1", 2),
                 S("i_v", "n2", "x"),      I("i_v", "v2", 3),  // position 3 is missing
                 S("s_v", "n1", "t"),      S("s_v", "v1", "second"), S("ia_v", "n0", "l"),        I("ia_v", "c0", 2),
                 I("ia_v", "iv_l_0", 5),  // element 1 missing
                 S("ia_v", "n1", "neg"),   I("ia_v", "c1", -3),      S("ia_v", "n2", "zero"),     I("ia_v", "c2", 0),
                 S("sa_v", "n0", "never"), I("sa_v", "c0", 1),       S("sa_v", "sv_never_0", "q")});
  CTestStore store(GetParam());
  Open(store);
  int n = 0;
  ASSERT_EQ(1, store.fnGetInt("x", n));
  EXPECT_EQ(1, n);  // the first of the two
  // The repeated "x" still takes up position 2: the four entries are x, y, x and the empty name. A
  // lookup stops at the first match, so the 3 cannot be reached by name.
  EXPECT_EQ(4, store.CountOf(0));
  EXPECT_EQ(0, store.fnFindIndex(0, "x"));
  EXPECT_EQ(3, store.fnFindIndex(0, ""));  // the missing position: empty name, value 0
  EXPECT_TRUE(store.fnGetInt("", n) && n == 0);
  CString str;
  // Position 0 has no keys and becomes an empty name with an empty value, which keeps "t" at
  // position 1 instead of moving it up.
  EXPECT_EQ(2, store.CountOf(1));
  EXPECT_TRUE(store.fnGetString("", str) && str.IsEmpty());
  EXPECT_TRUE(store.fnGetString("t", str) && str == "second");
  EXPECT_EQ(3, store.CountOf(2));
  EXPECT_EQ(2, store.fnGetSizeOfIntArray("l"));
  // The count of 2 decides the length of the list; the element without a key reads as 0.
  EXPECT_TRUE(store.fnGetIntFromArray("l", 1, n) && n == 0);
  EXPECT_EQ(0, store.fnGetSizeOfIntArray("neg"));
  EXPECT_EQ(1, store.fnFindIndex(2, "neg"));  // still created, empty
  EXPECT_EQ(2, store.fnFindIndex(2, "zero"));
  EXPECT_EQ(0, store.CountOf(3));  // a negative count reads nothing
  // The gaps were filled with defaults, but that does not mark the store as modified, so closing
  // it leaves the hand-made file as it is.
  EXPECT_FALSE(store.IsModified());
}

TEST_P(UndefDataFileTest, ForeignDataIsKept) {
  if (Ini()) {
    // The spaces around "=" and at the end of the line, the comment and the blank line are there
    // to show that foreign lines are copied as they stand, not parsed and written anew.
    WriteBytes(DataPath(), "; written by the host\r\n[host]\r\nkey = kept value \r\n\r\n[m]\r\ni_c=0\r\n");
  } else {
    ASSERT_TRUE(WriteEntries(DataPath(), {{"hostkey", "kept"}, {"mi_c", IntBytes(0)}}));
  }
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnSetInt("a", 1));
  }
  if (Ini()) {
    // Only i_c changes in place. The three missing counts are added at the end of the existing [m]
    // section, and [i_v] is appended after it.
    EXPECT_EQ(Crlf("; written by the host\n[host]\nkey = kept value \n\n[m]\ni_c=1\ns_c=0\nia_c=0\nsa_c=0\n"
                   "[i_v]\nn0=a\nv0=1\n"),
              ReadBytes(DataPath()));
  } else {
    ContainerView view = ReadEntries(DataPath(), {"hostkey", "mi_c"});
    EXPECT_EQ("kept", view["hostkey"]);
    EXPECT_EQ(IntBytes(1), view["mi_c"]);
  }
}

TEST_P(UndefDataFileTest, ShorterSaveDropsStalePositions) {
  {
    CTestStore store(GetParam());
    Open(store);
    for (const char* psz : {"a", "b", "c"}) ASSERT_EQ(1, store.fnSetInt(psz, 1));
    for (int i = 0; i < 3; i++) ASSERT_EQ(1, store.fnArrayAddInt("l", i));
  }
  {
    CTestStore store(GetParam());
    Open(store);
    // With "a" and "b" gone, "c" moves from position 2 to position 0, so its old keys n2 and v2
    // are now stale along with n1 and v1.
    ASSERT_EQ(1, store.fnRemoveInt("a"));
    ASSERT_EQ(1, store.fnRemoveInt("b"));
    // The list must be removed first, as fnArrayAddInt would otherwise append 9 as a fourth
    // element. Adding it again under the same name also means that the stale keys iv_l_1 and
    // iv_l_2 belong to a list that still exists.
    ASSERT_EQ(1, store.fnRemoveIntArray("l"));
    ASSERT_EQ(1, store.fnArrayAddInt("l", 9));
  }
  // Positions 1 and 2 and the list's elements 1 and 2 are gone.
  if (Ini()) {
    EXPECT_EQ(Crlf("[m]\ni_c=1\ns_c=0\nia_c=1\nsa_c=0\n[i_v]\nn0=c\nv0=1\n[ia_v]\nn0=l\nc0=1\niv_l_0=9\n"),
              ReadBytes(DataPath()));
  } else {
    ContainerView view = ReadEntries(
        DataPath(), {"i_vn0", "i_vn1", "i_vv1", "i_vn2", "i_vv2", "ia_viv_l_0", "ia_viv_l_1", "ia_viv_l_2"});
    EXPECT_EQ("c", view["i_vn0"]);
    EXPECT_EQ(IntBytes(9), view["ia_viv_l_0"]);
    for (const char* psz : {"i_vn1", "i_vv1", "i_vn2", "i_vv2", "ia_viv_l_1", "ia_viv_l_2"})
      EXPECT_FALSE(view.Has(psz)) << psz;
  }
  CTestStore store(GetParam());
  Open(store);
  EXPECT_EQ(1, store.fnInternalLoad());
  EXPECT_EQ(1, store.CountOf(0));
  EXPECT_EQ(0, store.fnFindIndex(0, "c"));
  EXPECT_EQ(1, store.fnGetSizeOfIntArray("l"));
}

// A removed value leaves no trace in the file's bytes, whatever its kind.
TEST_P(UndefDataFileTest, ARemovedSecretIsGoneFromTheFile) {
  const std::string strSecret = "hunter2-secret";
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnSetString("keep", "public"));
    ASSERT_EQ(1, store.fnSetString("password", strSecret.c_str()));
    ASSERT_EQ(1, store.fnArrayAddString("history", "x"));
    ASSERT_EQ(1, store.fnArrayAddString("history", strSecret.c_str()));
    // Here the secret is part of a list's name, which the file holds both in the n<i> value and
    // inside the names of the element keys.
    ASSERT_EQ(1, store.fnArrayAddString((strSecret + "-list").c_str(), "y"));
  }
  // Makes sure that the secret can be found by a plain byte search at all; if it could not, its
  // absence later on would prove nothing.
  ASSERT_NE(ReadBytes(DataPath()).find(strSecret), std::string::npos);
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnRemoveString("password"));
    ASSERT_EQ(1, store.fnRemoveStringArray("history"));
    // "history" returns with only its harmless element, so the key of its former element 1 must
    // disappear although the list lives on.
    ASSERT_EQ(1, store.fnArrayAddString("history", "x"));
    ASSERT_EQ(1, store.fnRemoveStringArray((strSecret + "-list").c_str()));
  }
  const std::string strBytes = ReadBytes(DataPath());
  // The search covers the raw bytes of the whole file, so in the container it would also find the
  // secret in space that is no longer in use.
  EXPECT_EQ(strBytes.find(strSecret), std::string::npos) << strBytes;
  CTestStore store(GetParam());
  Open(store);
  CString str;
  ASSERT_EQ(1, store.fnGetString("keep", str));
  EXPECT_STREQ("public", str);
  EXPECT_EQ(1, store.fnGetSizeOfStringArray("history"));
}

// Lists made and removed again and again: the file stays the size of a
// file written fresh from the store that is left.
TEST_P(UndefDataFileTest, ChurningListsLeaveTheFileTheSizeOfItsLiveStore) {
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnSetInt("anchor", 1));
    for (int i = 0; i < 200; i++) {
      const std::string strName = "list" + std::to_string(i);
      for (int j = 0; j < 5; j++) ASSERT_EQ(1, store.fnArrayAddInt(strName.c_str(), j));
      ASSERT_EQ(1, store.fnArrayAddString(("s" + strName).c_str(), "element"));
      // Saving while the lists exist puts them into the file, so each round must take back what
      // the round before wrote. Without this save, the lists would come and go in memory only.
      ASSERT_EQ(1, store.fnSave());
      ASSERT_EQ(1, store.fnRemoveIntArray(strName.c_str()));
      ASSERT_EQ(1, store.fnRemoveStringArray(("s" + strName).c_str()));
    }
    ASSERT_EQ(1, store.fnArrayAddInt("last", 7));
    ASSERT_EQ(1, store.fnSave());
  }
  const std::string strChurned = ReadBytes(DataPath());
  // The same live store, saved once into a new file.
  ASSERT_EQ(0, unlink(DataPath().c_str()));
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnSetInt("anchor", 1));
    ASSERT_EQ(1, store.fnArrayAddInt("last", 7));
  }
  // The container is compared by size alone, whereas the INI text must also match byte for byte.
  EXPECT_EQ(strChurned.size(), ReadBytes(DataPath()).size());
  if (Ini()) {
    EXPECT_EQ(strChurned, ReadBytes(DataPath()));
  }
}

// What is not the store's own stays: another section, keys of the store's
// sections that the store never writes (another name, a position spelled
// otherwise, an element key without a position), other container entries.
TEST_P(UndefDataFileTest, ForeignKeysInTheStoresSectionsAreKept) {
  if (Ini()) {
    // In the INI file N7 and IV_gone_0 are the store's own keys, since names match there without
    // regard to case: N7 is position 7, beyond the count, and IV_gone_0 is an element of a list
    // that does not exist. The keys marked "kept" have no form that the store would write, such as
    // n01 with its leading zero.
    WriteBytes(DataPath(),
               Crlf("[host]\nn5=host's\n[m]\ni_c=3\nia_c=1\nnote=m\n[i_v]\nn0=a\nv0=1\nn1=b\nv1=2\nn2=c\nv2=3\n"
                    "note=kept\nn01=kept\nv-1=kept\nN7=stale\n; n9=a comment\n"
                    "[ia_v]\nn0=l\nc0=2\niv_l_0=1\niv_l_1=2\niv_l=kept\niv_=kept\nIV_gone_0=stale\n"));
  } else {
    // Container names are case-sensitive, so "i_vN7" is foreign here and has to stay, while N7 in
    // the INI file has to go.
    ASSERT_TRUE(WriteEntries(DataPath(), {{"hostn5", "x"},
                                          {"mi_c", IntBytes(3)},
                                          {"mia_c", IntBytes(1)},
                                          {"mnote", "m"},
                                          {"i_vn0", "a"},
                                          {"i_vv0", IntBytes(1)},
                                          {"i_vn1", "b"},
                                          {"i_vv1", IntBytes(2)},
                                          {"i_vn2", "c"},
                                          {"i_vv2", IntBytes(3)},
                                          {"i_vnote", "kept"},
                                          {"i_vn01", "kept"},
                                          {"i_vN7", "kept"},
                                          {"ia_vn0", "l"},
                                          {"ia_vc0", IntBytes(2)},
                                          {"ia_viv_l_0", IntBytes(1)},
                                          {"ia_viv_l_1", IntBytes(2)},
                                          {"ia_viv_l", "kept"},
                                          {"ia_viv_gone_0", IntBytes(5)}}));
  }
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnRemoveInt("b"));
    ASSERT_EQ(1, store.fnRemoveInt("c"));
    // After "b" and "c" are removed, "d" takes position 1. Keys n1 and v1 are overwritten in
    // place, and only position 2 is dropped.
    ASSERT_EQ(1, store.fnSetInt("d", 4));
  }
  if (Ini()) {
    // The count goes from 3 to 2 (a and d). The missing s_c and sa_c are added at the end of [m],
    // after the foreign key "note".
    EXPECT_EQ(Crlf("[host]\nn5=host's\n[m]\ni_c=2\nia_c=1\nnote=m\ns_c=0\nsa_c=0\n[i_v]\nn0=a\nv0=1\nn1=d\nv1=4\n"
                   "note=kept\nn01=kept\nv-1=kept\n; n9=a comment\n"
                   "[ia_v]\nn0=l\nc0=2\niv_l_0=1\niv_l_1=2\niv_l=kept\niv_=kept\n"),
              ReadBytes(DataPath()));
  } else {
    ContainerView view = ReadEntries(DataPath(), {"hostn5", "mnote", "i_vn1", "i_vn2", "i_vv2", "i_vnote", "i_vn01",
                                                  "i_vN7", "ia_viv_l", "ia_viv_l_1", "ia_viv_gone_0"});
    for (const char* psz : {"hostn5", "mnote", "i_vnote", "i_vn01", "i_vN7", "ia_viv_l", "ia_viv_l_1"})
      EXPECT_TRUE(view.Has(psz)) << psz;
    EXPECT_EQ("d", view["i_vn1"]);
    for (const char* psz : {"i_vn2", "i_vv2", "ia_viv_gone_0"}) EXPECT_FALSE(view.Has(psz)) << psz;
  }
}

// Under code page 932 the katakana 0x83 0x41 and 0x83 0x61 are two names,
// in both back ends: two lists so named are both made and each loads its
// own elements (an INI file matches names without regard to letter case,
// and a trail byte is no letter).
TEST_P(UndefDataFileTest, DoubleByteListNamesDifferingInATrailByteStayTwo) {
  // The destructor sets the code page to 65001 however the test ends, even when an ASSERT returns
  // early. As the first local it is destroyed last, so the stores' own destructors still run under
  // 932.
  struct CCodePage {
    CCodePage() { _setmbcp(932); }
    ~CCodePage() { _setmbcp(65001); }
  } codePage;
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnArrayAddInt("\x83\x41", 1));
    ASSERT_EQ(1, store.fnArrayAddInt("\x83\x61", 2));
    ASSERT_EQ(1, store.fnArrayAddInt("\x83\x61", 3));
    // The literal is split because "A" is a hex digit: written in one piece, it would be read as
    // part of the \x41 escape.
    ASSERT_EQ(1, store.fnArrayAddInt("\x83\x41"
                                     "A",
                                     4));
    // The name differs from the one before only in an ASCII letter. INI names fold case, so the
    // second list would share its keys with the first and the call returns 0; the container tells
    // them apart and returns 1.
    EXPECT_EQ(Ini() ? 0 : 1, store.fnArrayAddInt("\x83\x41"
                                                 "a",
                                                 5))
        << "an ASCII letter beside them still folds";
  }
  CTestStore store(GetParam());
  Open(store);
  int n = 0;
  EXPECT_EQ(1, store.fnGetSizeOfIntArray("\x83\x41"));
  ASSERT_EQ(1, store.fnGetIntFromArray("\x83\x41", 0, n));
  EXPECT_EQ(1, n);
  EXPECT_EQ(2, store.fnGetSizeOfIntArray("\x83\x61"));
  // Index 1 exists only if both additions went to the same list. Had the two names been folded
  // into one, the values would have run together as 1, 2, 3.
  ASSERT_EQ(1, store.fnGetIntFromArray("\x83\x61", 1, n));
  EXPECT_EQ(3, n);
}

// One parse and one write per load and save, whatever the number of values.
TEST_P(UndefDataFileTest, LoadAndSaveTouchTheFileOnce) {
  CTestStore store(GetParam());
  Open(store);
  for (int i = 0; i < 500; i++) {
    ASSERT_EQ(1, store.fnSetInt(("i" + std::to_string(i)).c_str(), i));
    ASSERT_EQ(1, store.fnArrayAddString("l", "x"));
  }
  // A save puts the new file in place with a rename, so the number of renames is the number of
  // times the file was written.
  long nRenames = zoSysCallCount(ZO_SYS_RENAME);
  ASSERT_EQ(1, store.fnSave());
  EXPECT_EQ(1, zoSysCallCount(ZO_SYS_RENAME) - nRenames);
  // Opening the same store again makes the load pending once more; otherwise the fnInternalLoad
  // measured below would have nothing to do.
  Open(store);
  long nOpens = zoSysCallCount(ZO_SYS_OPEN);
  EXPECT_EQ(1, store.fnInternalLoad());
  // The limit does not grow with the 500 ints and 500 list elements: reading value by value would
  // take far more than two opens.
  EXPECT_LE(zoSysCallCount(ZO_SYS_OPEN) - nOpens, 2);
  EXPECT_EQ(500, store.CountOf(0));
}

TEST_P(UndefDataFileTest, PathWithoutBackslashSavesInTheCurrentFolder) {
  char szOld[4096];
  ASSERT_NE(nullptr, getcwd(szOld, sizeof szOld));
  ASSERT_EQ(0, chdir(m_dir.Dir().c_str()));
  {
    CTestStore store(GetParam());
    // An empty folder leaves a relative file name, "Nhere", which the system resolves against the
    // current folder at the time of each call. The store therefore has to be used up before the
    // folder is changed back.
    ASSERT_EQ(TRUE, store.fnLoad("", "here"));
    ASSERT_EQ(1, store.fnSetInt("a", 1));
    EXPECT_EQ(1, store.fnSave());
  }
  ASSERT_EQ(0, chdir(szOld));
  EXPECT_TRUE(FileExists(m_dir.File("Nhere")));
}

// Memory fails at each allocation of a load in turn: the load fails (store
// empty, load still pending) or succeeds whole; the next load gets
// everything; the file is never changed and the container never kept.
TEST_P(UndefDataFileTest, FailedAllocationInLoadKeepsFileAndRetries) {
  {
    CTestStore store(GetParam());
    Open(store);
    Fill(store);
  }
  std::string strBytes = ReadBytes(DataPath());
  // WalkFaults runs the body again and again, with the failure one allocation later each time.
  // Only what lies between Arm and Disarm is exposed, which here is fnInternalLoad alone.
  zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
    {
      CTestStore store(GetParam());
      Open(store);
      run.Arm();
      BOOL bResult = store.fnInternalLoad();
      // Disarmed before anything is checked, because the checks allocate memory themselves.
      run.Disarm();
      if (!bResult) {
        // A failed load must not leave half of the entries behind: a later save would take them
        // for the whole store and overwrite the good file.
        EXPECT_TRUE(store.IsPending());
        for (int nKind = 0; nKind < 4; nKind++) EXPECT_EQ(0, store.CountOf(nKind));
        int n;
        EXPECT_EQ(1, store.fnGetInt("one", n));  // the next operation loads again
      }
      EXPECT_FALSE(store.IsModified());
      ExpectFilled(store);
    }
    // Read after the store is gone, so a save made by its destructor would show up here too.
    EXPECT_EQ(strBytes, ReadBytes(DataPath()));
    EXPECT_EQ(std::vector<std::string>{"Nd"}, m_dir.Names()) << "nothing left beside the file";
    if (!Ini()) {
      EXPECT_TRUE(zotest::ContainerUnlocked(DataPath()));
    }
  });
}

// Memory fails at each allocation of a save in turn: the save returns 0 or
// throws CMemoryException* (outside a pass) with the old file untouched, or
// returns 1 with the new file whole; the container is always released.
TEST_P(UndefDataFileTest, FailedAllocationInSaveLeavesOldFileOrNewFile) {
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnSetInt("old", 1));
  }
  std::string strOld = ReadBytes(DataPath());
  std::string strNew;
  {
    // The expected file is made in a folder of its own, so m_dir still holds only the old file
    // when the runs begin.
    CTempDir other;
    CTestStore store(GetParam());
    ASSERT_EQ(TRUE, store.fnLoad(other.Dir().c_str(), "d"));
    Fill(store);
    ASSERT_EQ(1, store.fnSetInt("old", 2));
    ASSERT_EQ(1, store.fnSave());
    store.SetAutoSave(FALSE);
    // Only the INI text is compared byte for byte; the result in the container is checked by
    // loading it again.
    if (Ini()) strNew = ReadBytes(other.File("Nd"));
  }
  zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
    // Each run needs the old file afresh, since an earlier run may have saved successfully over
    // it.
    WriteBytes(DataPath(), strOld);
    CTestStore store(GetParam());
    // Without this, the destructor would save again once the faults are over and hide what the
    // failed save left behind.
    store.SetAutoSave(FALSE);
    Open(store);
    int n = 0;
    // Forces the pending load now, before the faults are armed, so that the failures hit the save
    // alone.
    ASSERT_EQ(1, store.fnGetInt("old", n));
    // "old" would otherwise stay at position 0. Removed and set again after Fill it comes third,
    // behind "one" and "minus", which matches both strNew and the positions that ExpectFilled
    // checks.
    ASSERT_EQ(1, store.fnRemoveInt("old"));
    Fill(store);
    ASSERT_EQ(1, store.fnSetInt("old", 2));
    run.Arm();
    BOOL bResult = FALSE;
    bool bThrown = false;
    try {
      bResult = store.fnSave();
    } catch (CException* e) {
      // MFC exceptions thrown by pointer have to be released with Delete(), not with the delete
      // operator.
      e->Delete();
      bThrown = true;
    }
    bool bFired = run.Disarm();
    if (bResult) {
      EXPECT_FALSE(bThrown);
      if (Ini()) {
        EXPECT_EQ(strNew, ReadBytes(DataPath()));
      }
      CTestStore check(GetParam());
      Open(check);
      ExpectFilled(check);
    } else {
      // A return of 0 and an exception count the same here: in both cases the old file must be
      // intact.
      EXPECT_EQ(strOld, ReadBytes(DataPath()));
    }
    EXPECT_EQ(std::vector<std::string>{"Nd"}, m_dir.Names()) << "nothing left beside the file";
    if (!Ini()) {
      EXPECT_TRUE(zotest::ContainerUnlocked(DataPath()));
    }
    // No fault fired, so this run went through the save undisturbed and has no excuse for failing.
    if (!bFired) {
      EXPECT_EQ(1, bResult);
    }
  });
}

// Runs each TEST_P of this fixture for both back ends. The derived fixture below is a suite of its
// own and needs its own instantiation, or its tests would not run.
INSTANTIATE_TEST_SUITE_P(Backends, UndefDataFileTest, testing::Values(Backend::Ini, Backend::Container),
                         zotest::BackendParamName());

// Regressions: the guarantees that replace the original's faults.
class UndefDataFileRegression : public UndefDataFileTest {
 protected:
  // Clears injected faults even when an ASSERT leaves a test before its own reset, so that they
  // cannot reach the next test.
  void TearDown() override { zoResetSysFaults(); }
};

// Counts whose keys (or the keys together) take more bytes than the file's
// size are damage: the load fails and stays pending instead of making
// entries without end.
TEST_P(UndefDataFileRegression, DamagedCountsFailTheLoad) {
  struct {
    const char* pszWhat;
    std::vector<Key> keys;
  } cases[] = {
      {"int count", {I("m", "i_c", 2000000000)}},
      {"string list count", {I("m", "sa_c", 100000)}},
      {"element count", {I("m", "ia_c", 1), S("ia_v", "n0", "l"), I("ia_v", "c0", 2147483647)}},
      // Each element count within the size, all of them together beyond it.
      {"counts together",
       {I("m", "ia_c", 3), I("ia_v", "c0", 150), I("ia_v", "c1", 150), I("ia_v", "c2", 150),
        S("pad", "p", std::string(250, 'x').c_str())}},
  };
  for (auto& tc : cases) {
    SCOPED_TRACE(tc.pszWhat);
    // Each case begins without a file, so nothing from the case before can add to its size or its
    // entries.
    std::remove(DataPath().c_str());
    WriteHandMade(tc.keys);
    std::string strBytes = ReadBytes(DataPath());
    // The last case depends on its size: as INI text it takes 306 bytes, so 150 elements pass on
    // their own, but 3 * 150 = 450 do not. These two checks keep the file between the limits.
    ASSERT_LT(strBytes.size(), 450u);
    // The comparison gives 1 only for the last case, which has five keys; for the others the lower
    // bound is 0 and the check merely asks for a file that is not empty.
    ASSERT_GT(strBytes.size(), 150u * (tc.keys.size() > 4));
    {
      CTestStore store(GetParam());
      Open(store);
      EXPECT_EQ(0, store.fnInternalLoad());
      EXPECT_TRUE(store.IsPending());
      // A change needs the load first, so it is refused while the load keeps failing. Accepting it
      // would let a save replace the damaged file with a store that holds only "x".
      EXPECT_EQ(0, store.fnSetInt("x", 1));
      for (int nKind = 0; nKind < 4; nKind++) EXPECT_EQ(0, store.CountOf(nKind));
    }
    EXPECT_EQ(strBytes, ReadBytes(DataPath()));
  }
}

// Keys missing from a hand-edited file read as defaults, as long as the keys
// the counts call for take at most the file's size (here 150 bytes of keys,
// the padding making the file large enough for them).
TEST_P(UndefDataFileRegression, CountsWithinTheFileSizeLoad) {
  // No names are given, so the five ints and the list come out with empty names, and the 20
  // elements are found under "".
  WriteHandMade(
      {I("m", "i_c", 5), I("m", "ia_c", 1), I("ia_v", "c0", 20), S("pad", "p", std::string(130, 'x').c_str())});
  CTestStore store(GetParam());
  Open(store);
  EXPECT_EQ(1, store.fnInternalLoad());
  EXPECT_EQ(5, store.CountOf(0));
  EXPECT_EQ(20, store.fnGetSizeOfIntArray(""));
}

// The commit decides: when the new file cannot reach the disk the save
// returns 0 and the old file is byte-identical.
TEST_P(UndefDataFileRegression, FailedCommitLeavesOldFileAndReportsFailure) {
  {
    CTestStore store(GetParam());
    Open(store);
    Fill(store);
  }
  std::string strOld = ReadBytes(DataPath());
  // These are the steps of a commit: writing the new file, flushing it to disk and renaming it
  // over the old one. A failure at any of them must look the same to the caller.
  for (int nKind : {ZO_SYS_WRITE, ZO_SYS_FSYNC, ZO_SYS_RENAME}) {
    SCOPED_TRACE(nKind);
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnSetInt("one", 100));
    ASSERT_EQ(1, store.fnArrayAddInt("more", 1));
    zoFailSysCall(nKind, 1, nKind == ZO_SYS_WRITE ? ENOSPC : EIO, TRUE);
    EXPECT_EQ(0, store.fnSave());
    store.fnUpdateData();
    // The change stays marked as unsaved after the failures, so a later save can still write it.
    EXPECT_TRUE(store.IsModified());
    zoResetSysFaults();
    EXPECT_EQ(strOld, ReadBytes(DataPath()));
    // The faults are cleared by now, so the destructor's save would succeed and change the file
    // that the next round compares with strOld.
    store.SetAutoSave(FALSE);
  }
  // Nothing was left behind in the folder but the data file.
  int nFiles = 0;
  // Counts the folder's entries to catch a temporary file left by a commit that got as far as the
  // flush or the rename.
  for (auto& entry : std::filesystem::directory_iterator(m_dir.Dir())) {
    (void)entry;
    nFiles++;
  }
  EXPECT_EQ(1, nFiles);
}

// A count or element count that is there but is no count makes the file
// damaged: read as 0, it hid the entries or elements it counts, and the next
// save dropped them as keys no entry uses (a container count of 1 byte, an
// INI count "abc": the string entry beside it was gone). The load fails and
// stays pending, a change is refused, and a save writes nothing: every byte
// stays. In INI text, blanks around a number, one sign, leading zeros and a
// pair of quotes are a count still; a number beyond int is none (what atoi
// makes of it differs between run-times and may be negative).
TEST_P(UndefDataFileRegression, CountsThatAreNoCountsFailTheLoadAndNothingIsOverwritten) {
  // Two string entries, one int list of two elements, and the count under test.
  auto fnIni = [](const std::string& strCount, const std::string& strElements) {
    return "[m]\r\n" + strCount +
           "\r\n[s_v]\r\nn0=a\r\nv0=kept\r\nn1=b\r\nv1=also\r\n[ia_v]\r\nn0=l\r\nc0=" + strElements +
           "\r\niv_l_0=7\r\niv_l_1=8\r\n";
  };
  auto fnEntries = [](const std::string& strName, const std::string& strBytes) {
    std::vector<std::pair<std::string, std::string>> entries = {{"mi_c", IntBytes(0)},
                                                                {"ms_c", IntBytes(2)},
                                                                {"mia_c", IntBytes(1)},
                                                                {"msa_c", IntBytes(0)},
                                                                {"s_vn0", "a"},
                                                                {"s_vv0", "kept"},
                                                                {"s_vn1", "b"},
                                                                {"s_vv1", "also"},
                                                                {"ia_vn0", "l"},
                                                                {"ia_vc0", IntBytes(2)},
                                                                {"ia_viv_l_0", IntBytes(7)},
                                                                {"ia_viv_l_1", IntBytes(8)}};
    for (auto& entry : entries)
      if (entry.first == strName) entry.second = strBytes;
    return entries;
  };
  struct {
    const char* pszWhat;
    std::string strIni;                                        // the INI file (INI back end)
    std::vector<std::pair<std::string, std::string>> entries;  // the container's entries
  } cases[] = {
      {"not a number", fnIni("s_c=abc\r\nia_c=1", "2"), fnEntries("ms_c", std::string(1, '\x02'))},
      {"digits and more", fnIni("s_c=2x\r\nia_c=1", "2"), fnEntries("ms_c", IntBytes(2) + IntBytes(0))},
      {"a sign alone", fnIni("s_c=-\r\nia_c=1", "2"), fnEntries("ms_c", "")},
      {"a blank inside", fnIni("s_c=+ 2\r\nia_c=1", "2"), fnEntries("ms_c", "\x02\x00\x00")},
      {"beyond int", fnIni("s_c=4294967298\r\nia_c=1", "2"), fnEntries("mia_c", std::string(8, '\x01'))},
      {"below int", fnIni("s_c=-2147483649\r\nia_c=1", "2"), fnEntries("mia_c", std::string(2, '\x01'))},
      {"element count", fnIni("s_c=2\r\nia_c=1", "two"), fnEntries("ia_vc0", std::string(1, '\x02'))},
      {"element count in hex", fnIni("s_c=2\r\nia_c=1", "0x2"), fnEntries("ia_vc0", std::string(5, '\x02'))},
  };
  for (auto& tc : cases) {
    SCOPED_TRACE(tc.pszWhat);
    std::remove(DataPath().c_str());
    if (Ini())
      WriteBytes(DataPath(), tc.strIni);
    else
      ASSERT_TRUE(WriteEntries(DataPath(), tc.entries));
    const std::string strBytes = ReadBytes(DataPath());
    {
      CTestStore store(GetParam());
      Open(store);
      EXPECT_EQ(0, store.fnInternalLoad());
      EXPECT_TRUE(store.IsPending());
      for (int nKind = 0; nKind < 4; nKind++) EXPECT_EQ(0, store.CountOf(nKind));
      EXPECT_EQ(0, store.fnSetInt("probe", 1));
      EXPECT_EQ(1, store.fnSave());  // the load is pending: nothing to write
      EXPECT_EQ(strBytes, ReadBytes(DataPath()));
    }  // and the destructor's flush writes nothing either
    EXPECT_EQ(strBytes, ReadBytes(DataPath()));
  }
}

// The regressions of the INI back end alone: its texts.
class UndefDataFileIniRegression : public UndefDataFileRegression {};

// What a real INI file may hold as a count: the read trims blanks around
// it and drops a pair of quotes; then one sign and digits, leading zeros
// included. An empty value reads as a missing key. A negative count is a
// count, and reads no entry.
TEST_P(UndefDataFileIniRegression, IniCountsInEveryFormARealFileHolds) {
  const struct {
    std::string strCount;
    int nStrings;
  } cases[] = {{"s_c=2", 2},     {"s_c =  2\t", 2}, {"s_c=+2", 2}, {"s_c=002", 2},
               {"s_c=\"2\"", 2}, {"s_c=-0", 0},     {"s_c=-1", 0}, {"s_c=", 0},
               {"s_c= ", 0},     {"s_c=1", 1},      {"s_c=''", 0}, {"s_c=" + std::string(2000, '0') + "2", 2}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.strCount.substr(0, 40));
    WriteBytes(DataPath(), "[m]\r\n" + tc.strCount + "\r\n[s_v]\r\nn0=a\r\nv0=x\r\nn1=b\r\nv1=y\r\n");
    CTestStore store(GetParam());
    store.SetAutoSave(FALSE);
    Open(store);
    EXPECT_EQ(1, store.fnInternalLoad());
    EXPECT_EQ(tc.nStrings, store.CountOf(1));
  }
}

// Every INI read ends a value at a NUL byte: a store value holding one was
// loaded cut, and the next save wrote the cut text in its place (ab\0cd
// became ab, a count 5\09 became 5). The file is damaged: the load fails,
// and no save writes over it. A NUL byte in a key the store does not read
// (another section's) is no concern of its load, and the save keeps it.
TEST_P(UndefDataFileIniRegression, IniValuesHoldingANulByteFailTheLoadAndNothingIsOverwritten) {
  const std::string strNul(1, '\0');
  const struct {
    const char* pszWhat;
    std::string strFile;
  } cases[] = {
      {"string value", "[m]\r\ns_c=1\r\n[s_v]\r\nn0=a\r\nv0=ab" + strNul + "cd\r\n"},
      {"int value", "[m]\r\ni_c=1\r\n[i_v]\r\nn0=a\r\nv0=5" + strNul + "9\r\n"},
      {"count", "[m]\r\ns_c=1" + strNul + "2\r\n[s_v]\r\nn0=a\r\nv0=x\r\nn1=b\r\nv1=y\r\n"},
      {"name", "[m]\r\ni_c=1\r\n[i_v]\r\nn0=a" + strNul + "b\r\nv0=1\r\n"},
      {"element count", "[m]\r\nia_c=1\r\n[ia_v]\r\nn0=l\r\nc0=1" + strNul + "\r\niv_l_0=1\r\n"},
      {"string element", "[m]\r\nsa_c=1\r\n[sa_v]\r\nn0=l\r\nc0=1\r\nsv_l_0=x" + strNul + "y\r\n"},
      {"after blanks", "[m]\r\ns_c=1\r\n[s_v]\r\nn0=a\r\nv0=ab  " + strNul + "\r\n"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.pszWhat);
    WriteBytes(DataPath(), tc.strFile);
    {
      CTestStore store(GetParam());
      Open(store);
      EXPECT_EQ(0, store.fnInternalLoad());
      EXPECT_TRUE(store.IsPending());
      EXPECT_EQ(0, store.fnSetString("probe", "1"));
      EXPECT_EQ(1, store.fnSave());
    }
    EXPECT_EQ(tc.strFile, ReadBytes(DataPath()));
  }
  // Another section's NUL byte: loaded, saved with a change, kept.
  const std::string strForeign = "[host]\r\nk=a" + strNul + "b\r\n";
  WriteBytes(DataPath(), strForeign + "[m]\r\ni_c=0\r\ns_c=0\r\nia_c=0\r\nsa_c=0\r\n");
  {
    CTestStore store(GetParam());
    Open(store);
    ASSERT_EQ(1, store.fnSetInt("x", 1));
  }
  EXPECT_EQ(0u, ReadBytes(DataPath()).find(strForeign));
}

TEST_P(UndefDataFileRegression, UnreadableFileFailsLoadWithoutWriting) {
  // A folder where the file should be: found by fnLoad, never readable.
  std::filesystem::create_directory(DataPath());
  CTestStore store(GetParam());
  Open(store);
  EXPECT_TRUE(store.IsPending());
  // The operation tries the pending load, which fails, and so returns 0 instead of working on an
  // empty store that could later be saved in place of the unread data.
  EXPECT_EQ(0, store.fnSetInt("a", 1));
  EXPECT_EQ(0, store.fnInternalLoad());
  EXPECT_TRUE(std::filesystem::is_directory(DataPath()));
}

INSTANTIATE_TEST_SUITE_P(Backends, UndefDataFileRegression, testing::Values(Backend::Ini, Backend::Container),
                         zotest::BackendParamName());
INSTANTIATE_TEST_SUITE_P(Backends, UndefDataFileIniRegression, testing::Values(Backend::Ini),
                         zotest::BackendParamName());

}  // namespace
