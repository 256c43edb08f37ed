// tests/platform/Profile_write_test.cpp — WritePrivateProfileStringA: where
// writes land and which bytes stay (golden files), deletions, refusals and
// writes that change nothing.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Portable.h"
#include "Mbcs.h"
#include "Profile.h"
#include "ini_test_support.h"

using namespace std::string_literals;

namespace {

// NULLs pick the operation: a NULL value drops the key, a NULL key drops the whole section, and a
// NULL section is refused. The golden cases and the refusal test share this type.
struct CWrite {
  const char* pszSection;  // section, or NULL
  const char* pszKey;      // key, or NULL
  const char* pszValue;    // value, or NULL
};

struct CGolden {
  const char* pszCase;            // names tests/data/ini/<case>.in.ini and .out.ini
  // Later writes work on the file the earlier ones left, so the order is part of the expected
  // result. Deleting something absent counts as success here too.
  std::vector<CWrite> arrWrites;  // applied in order, each must succeed
};

// Each row depends on the data files of its name. A row without an .in.ini starts with no file at
// all, so its first write has to create one.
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
     {{"a", "k", NULL}, {"b", NULL, NULL}, {"absent", NULL, NULL}, {"a", "absent", NULL}, {"c", "z", "2"}}},
    {"bom_nul_binary_kept", {{"s", "k", "2"}, {"s", "n", "x"}}},
    {"value_written_as_given", {{"s", "k", "  \t v  "}, {"s", "j", " w"}}},
    {"keys_before_any_header", {{"s", "k", "1"}}},
};

// Adds nothing of its own. The temporary folder, m_strFile and the helpers come from CIniTempDir,
// and the separate name groups these tests as their own suite.
class ProfileWriteTest : public CIniTempDir {};

// One write: the file before ("<missing>": none), the call, its result and
// the file after, byte for byte.
struct CWriteCase {
  const char* pszWhat;
  std::string strBefore;
  const char* pszSection;
  const char* pszKey;    // NULL deletes the section
  const char* pszValue;  // NULL deletes the key
  // FALSE means the write was refused; strAfter then repeats strBefore, which is how a row shows
  // that a refusal left the bytes alone.
  BOOL bResult;
  std::string strAfter;
  // Rows that leave this out get 0 from the initializer, so just the rows that depend on 932 or
  // 1252 name a code page.
  int nCodePage = 0;  // the active code page; 0 for the default, 65001
};

// Stands for "no file" on both sides of a row. As strAfter it is compared with what Get returns,
// so Get has to give exactly this text for a file that is not there. It must stay above the table,
// whose rows copy it during start-up.
const std::string g_strMissing = "<missing>";

// Text passed in is in the active code page, even when the file is UTF-16. The value C3 A9 under
// 65001 is U+00E9 and lands as E9 00; the value 80 under 1252 is U+20AC and lands as AC 20.
// Expected bytes holding zeros need the s suffix, since a plain literal would end at the first
// NUL.
const CWriteCase g_arrWriteCases[] = {
    // Values are written as given; names lose spaces only.
    {"leading and trailing blanks of a value kept", "[s]\r\nk=1\r\n", "s", "k", " \t\x0Bv \t", TRUE,
     "[s]\r\nk= \t\x0Bv \t\r\n"},
    {"a new key's value as given", "[s]\r\n", "s", "k", "  v  ", TRUE, "[s]\r\nk=  v  \r\n"},
    {"spaces around names dropped", g_strMissing, "  s  ", "  k  ", "v", TRUE, "[s]\r\nk=v\r\n"},
    {"a tab at the end of a key is written", "[s]\r\n", "s", "k\t", "v", TRUE, "[s]\r\nk\t=v\r\n"},
    {"a vertical tab before a key is written", "[s]\r\n", "s", "\x0Bk", "v", TRUE, "[s]\r\n\x0Bk=v\r\n"},
    {"a tab in a section name is written", g_strMissing, "\ts", "k", "v", TRUE, "[\ts]\r\nk=v\r\n"},
    {"a tab passed in finds no section: a new one", "[s]\r\nk=1\r\n", "\ts", "k", "2", TRUE,
     "[s]\r\nk=1\r\n[\ts]\r\nk=2\r\n"},
    {"the same value leaves the line", "[s]\r\nk = v\r\n", "s", "k", "v", TRUE, "[s]\r\nk = v\r\n"},
    {"the same value with a blank is written", "[s]\r\nk =v\r\n", "s", "k", " v", TRUE, "[s]\r\nk = v\r\n"},
    {"a quoted value replaced by the bare one", "[s]\r\nk=\"v\"\r\n", "s", "k", "v", TRUE, "[s]\r\nk=v\r\n"},
    // A new key goes after the last key of its section.
    {"before the section's trailing comment and blank line", "[a]\r\nk=1\r\n; c\r\n\r\n[b]\r\n", "a", "j", "2", TRUE,
     "[a]\r\nk=1\r\nj=2\r\n; c\r\n\r\n[b]\r\n"},
    {"after a comment between keys", "[a]\r\nk=1\r\n; c\r\nm=2\r\n\r\n", "a", "j", "3", TRUE,
     "[a]\r\nk=1\r\n; c\r\nm=2\r\nj=3\r\n\r\n"},
    {"a section without keys: right after the header", "[a]\r\n; about a\r\n\r\n", "a", "j", "1", TRUE,
     "[a]\r\nj=1\r\n; about a\r\n\r\n"},
    {"after the last key, a line without '=' after it", "[a]\nk=1\nbare\n", "a", "j", "2", TRUE,
     "[a]\nk=1\nj=2\nbare\n"},
    {"a commented key is no key to go after", "[a]\nk=1\n;x=2\n", "a", "j", "3", TRUE, "[a]\nk=1\nj=3\n;x=2\n"},
    {"a last key without a line end gets one", "[a]\r\nk=1", "a", "j", "2", TRUE, "[a]\r\nk=1\r\nj=2\r\n"},
    {"a new section at the end", "[a]\r\nk=1\r\n; end\r\n", "b", "j", "2", TRUE,
     "[a]\r\nk=1\r\n; end\r\n[b]\r\nj=2\r\n"},
    // Updating the last line of a file without a final line end ends it.
    {"the last line updated gets CRLF", "[a]\r\nk=1", "a", "k", "2", TRUE, "[a]\r\nk=2\r\n"},
    {"a one-line file's last line gets CRLF", "[a]", "a", "k", "1", TRUE, "[a]\r\nk=1\r\n"},
    {"an LF file's last line gets its LF", "[a]\nj=0\nk=1", "a", "k", "2", TRUE, "[a]\nj=0\nk=2\n"},
    // Deleting.
    {"a NULL key keeps the section's comments", "[a]\r\n; about a\r\nk=1\r\n\r\n;x=c\r\n[b]\r\nj=2\r\n", "a", NULL,
     NULL, TRUE, "; about a\r\n\r\n;x=c\r\n[b]\r\nj=2\r\n"},
    {"a NULL key keeps lines without '='", "[a]\nbare\nk=1\n", "a", NULL, NULL, TRUE, "bare\n"},
    {"a NULL value drops the line, the section stays", "[a]\r\nk=1\r\n[b]\r\n", "a", "k", NULL, TRUE, "[a]\r\n[b]\r\n"},
    {"a NULL value for a missing key", "[a]\r\nk=1\r\n", "a", "j", NULL, TRUE, "[a]\r\nk=1\r\n"},
    // Refused: the file would not give them back.
    {"a section name holding ']'", "[s]\r\n", "a]b", "k", "v", FALSE, "[s]\r\n"},
    {"a section name holding ']', deleted", "[a]b]\r\nk=1\r\n", "a]b", NULL, NULL, FALSE, "[a]b]\r\nk=1\r\n"},
    {"a key beginning with ';'", "[s]\r\n", "s", ";k", "v", FALSE, "[s]\r\n"},
    {"a key beginning with ';' after spaces", "[s]\r\n", "s", "  ;k", "v", FALSE, "[s]\r\n"},
    {"a key beginning with ';' after a tab", "[s]\r\n", "s", "\t;k", "v", FALSE, "[s]\r\n"},
    {"a NULL value for a ';' key deletes nothing", "[s]\r\n;k=v\r\n", "s", ";k", NULL, FALSE, "[s]\r\n;k=v\r\n"},
    {"no file made for a refused key", g_strMissing, "s", ";k", "v", FALSE, g_strMissing},
    {"';' inside a key is written", "[s]\r\n", "s", "k;x", "v", TRUE, "[s]\r\nk;x=v\r\n"},
    {"'#' first in a key is written", "[s]\r\n", "s", "#k", "v", TRUE, "[s]\r\n#k=v\r\n"},
    {"a section name beginning with '['", g_strMissing, "[x", "k", "v", TRUE, "[[x]\r\nk=v\r\n"},
    // Encodings.
    {"a UTF-16 LE file stays UTF-16 LE", Utf16("[s]\r\nk=1\r\n"), "s", "k", "2", TRUE, Utf16("[s]\r\nk=2\r\n")},
    {"a new key in a UTF-16 LE file", Utf16("[s]\r\nk=1\r\n"), "s", "j", "\xC3\xA9", TRUE,
     Utf16("[s]\r\nk=1\r\nj=") + "\xE9\0\r\0\n\0"s},
    {"a UTF-16 LE file under 1252", Utf16("[s]\r\n"), "s", "k", "\x80", TRUE, Utf16("[s]\r\nk=") + "\xAC\x20\r\0\n\0"s,
     1252},
    {"a UTF-16 LE mark alone: CRLF first", "\xFF\xFE", "s", "k", "v", TRUE, Utf16("\r\n[s]\r\nk=v\r\n")},
    {"a UTF-16 LE mark alone, a section of the ANSI code page (1252: \xA7\x80\xB0\xB4\xB2\xB3)", "\xFF\xFE",
     "\xA7\x80\xB0\xB4\xB2\xB3", "k", "v", TRUE,
     Utf16("\r\n[") + "\xA7\0\xAC\x20\xB0\0\xB4\0\xB2\0\xB3\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0"s, 1252},
    {"a UTF-16 LE file with a lost character is not written", Utf16("[s]\r\nk=") + "\x00\xD8"s, "s", "k", "v", FALSE,
     Utf16("[s]\r\nk=") + "\x00\xD8"s},
    {"a UTF-16 LE file with an odd byte is not written", Utf16("[s]\r\n") + "x", "s", "k", "v", FALSE,
     Utf16("[s]\r\n") + "x"},
    {"text the code page cannot carry into UTF-16", Utf16("[s]\r\n"), "s", "k", "\xFF", FALSE, Utf16("[s]\r\n")},
    {"a UTF-8 mark is text: its header is none", "\xEF\xBB\xBF[s]\r\nk=1\r\n", "s", "k", "2", TRUE,
     "\xEF\xBB\xBF[s]\r\nk=1\r\n[s]\r\nk=2\r\n"},
    {"a UTF-8 mark alone is a line", "\xEF\xBB\xBF", "s", "k", "v", TRUE, "\xEF\xBB\xBF\r\n[s]\r\nk=v\r\n"},
    {"a UTF-16 BE file is not written", "\xFE\xFF\0[\0s\0]\0"s, "s", "k", "v", FALSE, "\xFE\xFF\0[\0s\0]\0"s},
    {"a UTF-16 BE mark alone is not written", "\xFE\xFF", "s", "k", "v", FALSE, "\xFE\xFF"},
    // Double-byte names.
    {"932: a key differing in a trail byte is another", "[s]\r\nk\x83\x41=1\r\n", "s", "k\x83\x61", "2", TRUE,
     "[s]\r\nk\x83\x41=1\r\nk\x83\x61=2\r\n", 932},
    {"932: a section differing in a trail byte is another", "[\x83\x41]\r\nk=1\r\n", "\x83\x61", "k", "2", TRUE,
     "[\x83\x41]\r\nk=1\r\n[\x83\x61]\r\nk=2\r\n", 932},
    {"932: ASCII case still folds", "[s]\r\nk\x83\x41=1\r\n", "S", "K\x83\x41", "2", TRUE, "[s]\r\nk\x83\x41=2\r\n",
     932},
    {"65001: the same bytes fold", "[s]\r\nk\x83\x41=1\r\n", "s", "k\x83\x61", "2", TRUE, "[s]\r\nk\x83\x41=2\r\n"},
};

TEST_F(ProfileWriteTest, TableOfWrites) {
  for (const CWriteCase& c : g_arrWriteCases) {
    // Removes what the previous row left; otherwise a row that starts with no file would find one.
    // The result is ignored because there may be nothing to remove.
    unlink(m_strFile.c_str());
    if (c.strBefore != g_strMissing) Put(m_strFile, c.strBefore);
    // Set after the file is in place and before the call, since the code page decides which bytes
    // of a name fold. With 932, 83 41 and 83 61 are two different characters; with 65001 the 41
    // and 61 fold as A and a.
    ASSERT_EQ(_setmbcp(c.nCodePage == 0 ? 65001 : c.nCodePage), 0) << c.pszWhat;
    const BOOL bResult = Write(c.pszSection, c.pszKey, c.pszValue);
    // Put back before the checks, so a 932 or 1252 row does not leave its code page to the tests
    // that follow.
    _setmbcp(65001);
    EXPECT_EQ(bResult, c.bResult) << c.pszWhat;
    EXPECT_EQ(Get(m_strFile), c.strAfter) << c.pszWhat;
  }
}

// Keys written in a row go after the section's last key in the order
// written, one file write each or one batch for all.
TEST_F(ProfileWriteTest, NewKeysKeepTheirOrderAfterTheLastKey) {
  const std::string strBefore = "[a]\r\nk=1\r\n; end of a\r\n\r\n[b]\r\n";
  const std::string strAfter = "[a]\r\nk=1\r\nx=1\r\ny=2\r\nz=3\r\n; end of a\r\n\r\n[b]\r\n";
  // The same three writes must give the same bytes both ways, so the batch cannot place new keys
  // by a rule of its own.
  for (bool bBatch : {false, true}) {
    Put(m_strFile, strBefore);
    // Nothing hands the batch to Write: it takes part by being alive for the same path. In the
    // first round the pointer is empty and each call stands alone; the batch of the second round
    // ends with the loop body.
    std::unique_ptr<CProfileBatch> pBatch(bBatch ? new CProfileBatch(m_strFile.c_str()) : nullptr);
    EXPECT_TRUE(Write("a", "x", "1"));
    EXPECT_TRUE(Write("a", "y", "2"));
    EXPECT_TRUE(Write("a", "z", "3"));
    if (pBatch) {
      // The file is compared after this call, because the writes of a batch are due in the file
      // once it is committed.
      EXPECT_TRUE(pBatch->Commit());
    }
    EXPECT_EQ(Get(m_strFile), strAfter) << (bBatch ? "in a batch" : "one write each");
  }
}

// A key deleted, then one added: the new one goes after the last key
// still there, not where the deleted one was.
TEST_F(ProfileWriteTest, AKeyAddedAfterADeletionGoesAfterTheLastKeyLeft) {
  // Once m is gone, k is the last key, so j belongs directly below k=1 and above ;mid. Reusing the
  // place of m would put j between ;mid and ;end.
  Put(m_strFile, "[a]\nk=1\n;mid\nm=2\n;end\n");
  // Both edits share one batch, so the second has to see the deletion before anything is
  // committed. A remembered position of the last key would be out of date here.
  CProfileBatch batch(m_strFile.c_str());
  EXPECT_TRUE(Write("a", "m", NULL));
  EXPECT_TRUE(Write("a", "j", "3"));
  EXPECT_TRUE(batch.Commit());
  EXPECT_EQ(Get(m_strFile), "[a]\nk=1\nj=3\n;mid\n;end\n");
}

// With ZO_REGEN_GOLDEN set, the .out files are written instead of compared.
TEST_F(ProfileWriteTest, GoldenFiles) {
  // Just the presence of the variable counts: set to an empty text or to 0, it still turns
  // regeneration on.
  bool bRegen = getenv("ZO_REGEN_GOLDEN") != NULL;
  for (const CGolden& g : g_arrGolden) {
    std::string strBase = std::string(ZO_TEST_DATA_DIR) + "/ini/" + g.pszCase;
    unlink(m_strFile.c_str());
    if (Exists(strBase + ".in.ini")) Put(m_strFile, Get(strBase + ".in.ini"));
    for (const CWrite& w : g.arrWrites)
      EXPECT_TRUE(Write(w.pszSection, w.pszKey, w.pszValue))
          << g.pszCase << ": " << w.pszSection << "/" << (w.pszKey ? w.pszKey : "NULL");
    if (bRegen) {
      Put(strBase + ".out.ini", Get(m_strFile));
      // Skips the comparisons, so a regenerating run checks no more than that the writes succeed.
      // The new .out files need reading before they are relied on.
      continue;
    }
    // Ends the test at once, so a missing expected file is reported as such and not as a
    // difference in content.
    ASSERT_TRUE(Exists(strBase + ".out.ini")) << g.pszCase;
    EXPECT_EQ(Get(m_strFile), Get(strBase + ".out.ini")) << g.pszCase;
    // One entry means the ini file and nothing beside it.
    EXPECT_EQ(List().size(), 1u) << g.pszCase << ": a temporary file was left";
  }
}

TEST_F(ProfileWriteTest, WrittenValuesReadBack) {
  // The ';' and '[' values are harmless because they stand after "key=", not first on their line.
  // The last value ends in blanks, which the file keeps but a read trims.
  const char* arrValues[] = {"plain", "a=b=c", "; not a comment", "[not a header]", "\x80\xFE\xFF", "", "x \t"};
  for (const char* psz : arrValues) {
    ASSERT_TRUE(Write("sec", "key", psz)) << psz;
    std::string strExpected = psz;
    // "x \t" loses the tab, then the space, and "x" is expected. The empty check comes first
    // because back() on an empty string is undefined, and one of the values is empty.
    while (!strExpected.empty() && (strExpected.back() == ' ' || strExpected.back() == '\t'))
      strExpected.pop_back();  // trailing blanks cannot be read back
    EXPECT_EQ(Read("sec", "key"), strExpected) << psz;
  }
  // The header becomes [[x]. A name runs from the first '[' to the first ']', so "[x" reads back,
  // while a name holding ']' would be cut short.
  ASSERT_TRUE(Write("[x", "k", "v")) << "a leading '[' keeps the header readable";
  EXPECT_EQ(Read("[x", "k"), "v");
}

TEST_F(ProfileWriteTest, RefusalsChangeNothing) {
  // Line breaks are refused in all three texts, as they would split the line. A key also may not
  // hold '=', which would end its name early, nor begin with '[', even after blanks, as its line
  // would read as a header. A NULL section is refused whatever follows it.
  const CWrite arrRefused[] = {
      {"s\r", "k", "v"}, {"s\nx", "k", "v"},  {"s", "k\n", "v"},   {"s", "k=1", "v"},
      {"s", "[k]", "v"}, {"s", " \t[k", "v"}, {"s", "k", "v\r\n"}, {"s", "k", "a\rb"},
      {NULL, "k", "v"},  {NULL, NULL, NULL},  {"s\n", NULL, NULL}, {"s", "k\r", NULL},
  };
  const std::string strBefore = "[s]\r\nk=old\r\n";
  Put(m_strFile, strBefore);
  // The bytes alone would not show a file replaced by an identical copy; a changed inode number
  // does.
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
  // One check after the loop is enough, as a file made by one of the refused writes would still be
  // there.
  EXPECT_FALSE(Exists(m_strFile));
}

// The texts are checked a word at a time: a refused byte is found at every
// place of texts long and short, and bytes next to the refused ones (other
// controls, the refused bytes with the high bit set) pass.
TEST_F(ProfileWriteTest, RefusedBytesAreFoundAtEveryPlace) {
  struct CRefused {
    int nField;  // 0 section, 1 key, 2 value
    char ch;
  };
  // ']' is tried in sections and '=' in keys, since each is ordinary text in the other fields. At
  // 820 places, counting each position of lengths 1 to 40, the eight pairs make 6,560 refused
  // writes.
  const CRefused arrRefused[] = {{0, '\r'}, {0, '\n'}, {0, ']'}, {1, '\r'}, {1, '\n'}, {1, '='}, {2, '\r'}, {2, '\n'}};
  // Neighbours that a careless word-wide test would mistake: 0B, 0C, 0E and 09 lie beside the line
  // breaks, '<' and '>' on either side of '=', and '\\' just below ']'. 8A, 8D, DD and BD are
  // '\n', '\r', ']' and '=' with the high bit set.
  const char arrPassing[] = {'\x0B', '\x0C', '\x0E', '\x09', '\x8A', '\x8D', '\xDD', '\xBD', '\\', '<', '>', '\x01'};
  // Varies one field and keeps the other two plain, so a refusal can come from that field alone.
  // The strings are locals, which keeps their c_str() pointers valid until Write returns.
  auto fnWrite = [&](int nField, const std::string& str) {
    const std::string strSection = nField == 0 ? str : "s";
    const std::string strKey = nField == 1 ? str : "k";
    const std::string strValue = nField == 2 ? str : "v";
    return Write(strSection.c_str(), strKey.c_str(), strValue.c_str());
  };
  // Refused writes touch no file, so none is made.
  for (size_t n = 1; n <= 40; n++)
    for (size_t i = 0; i < n; i++)
      for (const CRefused& r : arrRefused) {
        std::string str(n, 'a');
        str[i] = r.ch;
        // ASSERT stops at the first miss; a broken check would otherwise report thousands of
        // failures.
        ASSERT_FALSE(fnWrite(r.nField, str)) << "field " << r.nField << ", length " << n << ", byte at " << i;
      }
  EXPECT_FALSE(Exists(m_strFile));
  // Passing writes go into one batch that is never committed.
  CProfileBatch batch(m_strFile.c_str());
  for (size_t n = 1; n <= 40; n++)
    for (size_t i = 0; i < n; i++)
      for (int nField = 0; nField < 3; nField++)
        for (char ch : arrPassing) {
          std::string str(n, 'a');
          str[i] = ch;
          ASSERT_TRUE(fnWrite(nField, str))
              << "field " << nField << ", length " << n << ", byte " << int(ch) << " at " << i;
        }
  // Each Write has already returned TRUE; this asks the batch itself whether it noted a failure
  // along the way.
  EXPECT_FALSE(batch.HasFailed());
}

TEST_F(ProfileWriteTest, FoldersAreRefusedAndNeverMade) {
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", m_strDir.c_str()));
  std::string strDeep = m_strDir + "/missing/t.ini";
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", strDeep.c_str()));
  // A missing parent folder makes the write fail; it must not be created on the way.
  EXPECT_FALSE(Exists(m_strDir + "/missing"));
  // The backslash has to act as a folder separator. Taken as an ordinary byte, it would give a
  // file with a backslash in its name, and w.ini would not be found in the folder.
  std::string strWin = m_strDir + "\\w.ini";
  EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "v", strWin.c_str())) << "Windows form";
  EXPECT_EQ(Get(m_strDir + "/w.ini"), "[s]\r\nk=v\r\n");
}

TEST_F(ProfileWriteTest, WritesThatChangeNothingLeaveTheFileAlone) {
  // The blanks around '=' are the probe: a line written anew would read "k=v", so the final
  // comparison shows whether it was touched.
  Put(m_strFile, "[s]\nk = v\n");
  struct stat stBefore;
  ASSERT_EQ(stat(m_strFile.c_str(), &stBefore), 0);
  // Finds the line in spite of the other case and sees the same value, so there is nothing to
  // write. The three deletions after it name things that are absent, and they succeed as well.
  EXPECT_TRUE(Write("S", "K", "v"));
  EXPECT_TRUE(Write("s", "absent", NULL));
  EXPECT_TRUE(Write("absent", NULL, NULL));
  EXPECT_TRUE(Write("absent", "k", NULL));
  struct stat stAfter;
  ASSERT_EQ(stat(m_strFile.c_str(), &stAfter), 0);
  // The same inode number shows that the file was not swapped for a new one, which equal bytes
  // could hide.
  EXPECT_EQ(stAfter.st_ino, stBefore.st_ino) << "rewritten";
  EXPECT_EQ(Get(m_strFile), "[s]\nk = v\n");
  // Deleting from a file that does not exist makes no file.
  m_strFile = m_strDir + "/none.ini";
  EXPECT_TRUE(Write("s", "k", NULL));
  EXPECT_FALSE(Exists(m_strFile));
}

TEST_F(ProfileWriteTest, DeletingTheFirstDuplicateUncoversTheNext) {
  Put(m_strFile, "[s]\nk=1\nk=2\n[s]\nj=3\n");
  // Removes k=1 alone, so k=2 becomes the first match. Deleting the section then takes the first
  // [s] with its remaining key, and the second [s], holding j=3, is the one found from then on.
  ASSERT_TRUE(Write("s", "k", NULL));
  EXPECT_EQ(Read("s", "k"), "2");
  ASSERT_TRUE(Write("s", NULL, NULL));
  EXPECT_EQ(Read("s", "j"), "3");
  EXPECT_EQ(Get(m_strFile), "[s]\nj=3\n");
}

TEST_F(ProfileWriteTest, SymbolicLinkIsFollowedAndModeKept) {
  ZO_POSIX_ONLY("symbolic links and permission bits");
#ifndef _WIN32
  Put(m_strDir + "/real.ini", "[s]\nk=1\n");
  // A mode that differs from the 0644 a new file gets under the common umask 022, so a replacement
  // file that did not take over the mode would show.
  ASSERT_EQ(chmod((m_strDir + "/real.ini").c_str(), 0640), 0);
  // The target is relative and is resolved from the folder of the link, so the test does not
  // depend on the current directory.
  ASSERT_EQ(symlink("real.ini", m_strFile.c_str()), 0);
  ASSERT_TRUE(Write("s", "k", "2"));
  struct stat st;
  // lstat looks at the link itself. A write that renamed a new file over m_strFile would leave a
  // regular file here and real.ini still holding k=1.
  ASSERT_EQ(lstat(m_strFile.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Get(m_strDir + "/real.ini"), "[s]\nk=2\n");
  // stat follows the link, so this reads the mode of real.ini. The mask removes the file type bits
  // and keeps the permission bits with setuid, setgid and sticky.
  ASSERT_EQ(stat(m_strFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

}  // namespace
