// tests/platform/ini_write_test.cpp — WritePrivateProfileStringA: where
// writes land and which bytes stay (golden files), deletions, refusals and
// writes that change nothing.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Profile.h"
#include "ini_test_support.h"

namespace {

// Writes are described as section, key and value, where a NULL value deletes the key and a NULL
// key the section. The golden test copies a case's input file to m_strFile, applies its writes in
// order and compares the resulting bytes with the stored output. The other tests build their files
// in place and check the bytes, a read back, or the inode, which changes when a file is replaced
// by a new one even if its bytes are equal.
struct CWrite {
  const char* pszSection;  // section, or NULL
  const char* pszKey;      // key, or NULL
  const char* pszValue;    // value, or NULL
};

struct CGolden {
  const char* pszCase;            // names tests/data/ini/<case>.in.ini and .out.ini
  std::vector<CWrite> arrWrites;  // applied in order, each must succeed
};

// Later writes in a row act on the result of earlier ones, so their order is part of the expected
// output. Sections here are never NULL, which the failure message in GoldenFiles relies on when it
// prints them.
const CGolden g_arrGolden[] = {
    {"new_file", {{"App", "key", "value"}}},
    {"crlf_comments_kept",
     {{"main", "name", "new"}, {"MAIN", "added", "yes"}, {"next", "x", "1"}, {"Third", "k", "3"}}},
    {"lf_new_section_at_end", {{"b", "k", "2"}, {"a", "j", "3"}}},
    {"no_final_line_end", {{"a", "j", "2"}, {"b", "k", "3"}}},
    {"header_only_no_line_end", {{"a", "k", "1"}}},
    {"cr_only_file", {{"a", "k", "2"}, {"a", "j", "3"}, {"c", "n", "4"}}},
    {"duplicates_write_first", {{"s", "K", "9"}, {"S", "new", "1"}}},
    {"delete_key_and_section",
     {{"a", "k", NULL}, {"b", NULL, NULL}, {"absent", NULL, NULL}, {"a", "absent", NULL},
      {"c", "z", "2"}}},
    {"bom_nul_binary_kept", {{"s", "k", "2"}, {"s", "n", "x"}}},
    {"value_leading_blanks_dropped", {{"s", "k", "  \t v  "}, {"s", "j", " w"}}},
    {"keys_before_any_header", {{"s", "k", "1"}}},
};

class IniWriteTest : public CIniTempDir {};

// With ZO_REGEN_GOLDEN set, the .out files are written instead of compared.
TEST_F(IniWriteTest, GoldenFiles) {
  // Only the variable's presence counts; an empty value or "0" also turns regeneration on.
  bool bRegen = getenv("ZO_REGEN_GOLDEN") != NULL;
  for (const CGolden& g : g_arrGolden) {
    std::string strBase = std::string(ZO_TEST_DATA_DIR) + "/ini/" + g.pszCase;
    // All cases share one path. Without this, a case that has no .in.ini would start from the
    // previous case's result instead of from no file.
    unlink(m_strFile.c_str());
    if (Exists(strBase + ".in.ini")) Put(m_strFile, Get(strBase + ".in.ini"));
    for (const CWrite& w : g.arrWrites)
      EXPECT_TRUE(Write(w.pszSection, w.pszKey, w.pszValue))
          << g.pszCase << ": " << w.pszSection << "/" << (w.pszKey ? w.pszKey : "NULL");
    // A regenerating run checks only that the writes succeed; the bytes it stores become the
    // expectation of later runs.
    if (bRegen) {
      Put(strBase + ".out.ini", Get(m_strFile));
      continue;
    }
    // Get returns "<missing>" for an absent file, so this check reports a lost golden file as such
    // instead of as a difference in bytes.
    ASSERT_TRUE(Exists(strBase + ".out.ini")) << g.pszCase;
    EXPECT_EQ(Get(m_strFile), Get(strBase + ".out.ini")) << g.pszCase;
    EXPECT_EQ(List().size(), 1u) << g.pszCase << ": a temporary file was left";
  }
}

TEST_F(IniWriteTest, WrittenValuesReadBack) {
  // None of these is wrapped in quotes, because a read strips an outer pair and the text would not
  // come back as written.
  const char* arrValues[] = {"plain", "a=b=c", "; not a comment", "[not a header]",
                             "\x80\xFE\xFF", "", "x \t"};
  for (const char* psz : arrValues) {
    ASSERT_TRUE(Write("sec", "key", psz)) << psz;
    std::string strExpected = psz;
    // For "x \t" this leaves "x", the text a read returns after trimming.
    while (!strExpected.empty() && (strExpected.back() == ' ' || strExpected.back() == '\t'))
      strExpected.pop_back();  // trailing blanks cannot be read back
    EXPECT_EQ(Read("sec", "key"), strExpected) << psz;
  }
  // A header's name runs to its last ']', so "[a]b]" reads as "a]b".
  ASSERT_TRUE(Write("a]b", "k", "v")) << "']' in a section name keeps the header readable";
  EXPECT_EQ(Read("a]b", "k"), "v");
  ASSERT_TRUE(Write("[x", "k", "v")) << "neither does a leading '['";
  EXPECT_EQ(Read("[x", "k"), "v");
}

TEST_F(IniWriteTest, RefusalsChangeNothing) {
  // A CR or LF would split the line, even at the very end of a value, and an '=' would end the key
  // early. A key starting with '[', also after blanks, could turn its line into a header: "[k"
  // with the value "a]" would give "[k=a]". Deletions are held to the same rules.
  const CWrite arrRefused[] = {
      {"s\r", "k", "v"},  {"s\nx", "k", "v"},  {"s", "k\n", "v"},    {"s", "k=1", "v"},
      {"s", "[k]", "v"},  {"s", " \t[k", "v"}, {"s", "k", "v\r\n"},  {"s", "k", "a\rb"},
      {NULL, "k", "v"},   {NULL, NULL, NULL},  {"s\n", NULL, NULL},  {"s", "k\r", NULL},
  };
  const std::string strBefore = "[s]\r\nk=old\r\n";
  Put(m_strFile, strBefore);
  // Comparing bytes alone would miss a rewrite with identical content; a replaced file shows a
  // different inode.
  ino_t nInode = Inode(m_strFile);
  for (const CWrite& w : arrRefused) {
    EXPECT_FALSE(Write(w.pszSection, w.pszKey, w.pszValue))
        << (w.pszSection ? w.pszSection : "NULL") << "/" << (w.pszKey ? w.pszKey : "NULL");
    EXPECT_EQ(Get(m_strFile), strBefore);
    EXPECT_EQ(Inode(m_strFile), nInode);
  }
  // The same on a file that does not exist yet: nothing is created.
  m_strFile = m_strDir + "/new.ini";
  for (const CWrite& w : arrRefused) EXPECT_FALSE(Write(w.pszSection, w.pszKey, w.pszValue));
  EXPECT_FALSE(Exists(m_strFile));
}

TEST_F(IniWriteTest, FoldersAreRefusedAndNeverMade) {
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", m_strDir.c_str()));
  std::string strDeep = m_strDir + "/missing/t.ini";
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", strDeep.c_str()));
  EXPECT_FALSE(Exists(m_strDir + "/missing"));
  // The backslash has to act as a separator: the file is then looked for as w.ini inside the
  // folder, not under a name containing a backslash.
  std::string strWin = m_strDir + "\\w.ini";
  EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "v", strWin.c_str())) << "Windows form";
  EXPECT_EQ(Get(m_strDir + "/w.ini"), "[s]\r\nk=v\r\n");
}

TEST_F(IniWriteTest, WritesThatChangeNothingLeaveTheFileAlone) {
  // The blanks around '=' and the lone LF would reveal a line that was written afresh.
  Put(m_strFile, "[s]\nk = v\n");
  struct stat stBefore;
  ASSERT_EQ(stat(m_strFile.c_str(), &stBefore), 0);
  // Names match regardless of case and the value is equal, so the call succeeds with nothing to
  // do. The deletions after it also succeed when their target is absent.
  EXPECT_TRUE(Write("S", "K", "v"));
  EXPECT_TRUE(Write("s", "absent", NULL));
  EXPECT_TRUE(Write("absent", NULL, NULL));
  EXPECT_TRUE(Write("absent", "k", NULL));
  struct stat stAfter;
  ASSERT_EQ(stat(m_strFile.c_str(), &stAfter), 0);
  EXPECT_EQ(stAfter.st_ino, stBefore.st_ino) << "rewritten";
  EXPECT_EQ(Get(m_strFile), "[s]\nk = v\n");
  // Deleting from a file that does not exist makes no file.
  m_strFile = m_strDir + "/none.ini";
  EXPECT_TRUE(Write("s", "k", NULL));
  EXPECT_FALSE(Exists(m_strFile));
}

TEST_F(IniWriteTest, DeletingTheFirstDuplicateUncoversTheNext) {
  Put(m_strFile, "[s]\nk=1\nk=2\n[s]\nj=3\n");
  // Removes only "k=1", so the look-up now finds "k=2" in the same section.
  ASSERT_TRUE(Write("s", "k", NULL));
  EXPECT_EQ(Read("s", "k"), "2");
  // Removes the first [s] with its remaining "k=2". The second [s] becomes the first, and "j",
  // hidden until now because only the first duplicate section is searched, can be read.
  ASSERT_TRUE(Write("s", NULL, NULL));
  EXPECT_EQ(Read("s", "j"), "3");
  EXPECT_EQ(Get(m_strFile), "[s]\nj=3\n");
}

TEST_F(IniWriteTest, SymbolicLinkIsFollowedAndModeKept) {
  Put(m_strDir + "/real.ini", "[s]\nk=1\n");
  // Set explicitly, since chmod is not subject to the umask and a newly created file would not
  // normally have this mode.
  ASSERT_EQ(chmod((m_strDir + "/real.ini").c_str(), 0640), 0);
  // The target is relative and so resolves against the link's folder, not the working directory of
  // the test.
  ASSERT_EQ(symlink("real.ini", m_strFile.c_str()), 0);
  ASSERT_TRUE(Write("s", "k", "2"));
  struct stat st;
  // lstat looks at the link itself; a rename onto t.ini would have left a regular file there and
  // real.ini unchanged.
  ASSERT_EQ(lstat(m_strFile.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Get(m_strDir + "/real.ini"), "[s]\nk=2\n");
  ASSERT_EQ(stat(m_strFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
