// tests/tools/zoundata_apply_test.cpp — several changes in one transaction:
// apply's change lines of any kind, all made or none (the refused line
// named), their quoting; add's several values for one list; and the
// deployment script of examples/deploy run in both back ends.
#include <stdlib.h>

#include "ToolTestSupport.h"

namespace {

// The parameter is a file extension, "dat" or "ini". The tests built on it mostly pass no back-end
// option, so the name made by fnFile is what makes the tool pick a container or an INI file.
class ZoundataApplyTest : public ZoundataTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Gives a name relative to the temporary folder, such as "app.ini". That suits the tool, which
  // runs there; code that opens the file from the test process has to wrap it in fnPath.
  std::string fnFile(const std::string& strStem) const { return strStem + "." + GetParam(); }
};

TEST_P(ZoundataApplyTest, ChangesOfEveryKindGoInTogether) {
  const std::string strFile = fnFile("app");
  // The int and the list exist beforehand so that apply has something to overwrite and something
  // to remove.
  fnOk({"set", strFile, "int", "old", "1"});
  fnOk({"add", strFile, "string-list", "gone", "x"});
  // The input mixes line ends, a comment, an empty line, leading blanks and a change written as a
  // JSON array. The two lines for "tags" append to one list, which ends up as a, b, c.
  fnOk({"apply", strFile},
       "# a deployment's changes\r\n"
       "set int port 8080\r\n"
       "\r\n"
       "  set string motd \"hello, world\"\n"
       "set int old 2\n"
       "add int-list ids 7 -9 11\n"
       "add string-list tags a b\n"
       "add string-list tags c\n"
       "remove string-list gone\n"
       "[\"set\", \"string\", \"json\", \"[a,b]\"]\n");
  // "old" keeps position 0 although it is set again, so a set of an existing name changes it in
  // place, and the new "port" takes position 1.
  nlohmann::json j = fnParseJson(fnOk({"dump", strFile, "--json"}));
  EXPECT_EQ(j["int"], nlohmann::json::parse(R"([{"position": 0, "name": "old", "value": 2},
                                                {"position": 1, "name": "port", "value": 8080}])"));
  EXPECT_EQ(j["string"], nlohmann::json::parse(R"([{"position": 0, "name": "motd", "value": "hello, world"},
                                                   {"position": 1, "name": "json", "value": "[a,b]"}])"));
  EXPECT_EQ(j["int-list"][0]["elements"], nlohmann::json::parse("[7, -9, 11]"));
  // Comparing the whole array also shows that "gone" left no entry behind and that "tags" moved up
  // to position 0.
  EXPECT_EQ(j["string-list"],
            nlohmann::json::parse(R"([{"position": 0, "name": "tags", "elements": ["a", "b", "c"]}])"));
  // From a file too; no lines, no change (and no file made).
  zotest::WriteBytes(fnPath("changes.txt"), "set int port 9090\n");
  fnOk({"apply", strFile, "changes.txt"});
  EXPECT_EQ(fnOk({"get", strFile, "int", "port"}), "9090\n");
  fnOk({"apply", fnFile("none")}, "# nothing\n\n");
  EXPECT_FALSE(std::filesystem::exists(fnPath(fnFile("none"))));
}

TEST_P(ZoundataApplyTest, OneRefusedLineLeavesTheFileAsItWasAndIsNamed) {
  const std::string strFile = fnFile("app");
  fnOk({"set", strFile, "int", "n", "1"});
  const std::string strBefore = zotest::ReadBytes(fnPath(strFile));
  // These two lines are valid by themselves. Put before each refused line, they show that changes
  // already accepted in the same run do not reach the file.
  const std::string strGood = "set int n 2\nadd string-list l a\n";
  // Status 1 stands for a name that is absent, 5 for a value that cannot be stored and 2 for a
  // malformed line. Byte positions count from 1 within the line: in set string s "open the words
  // and blanks before the quote take 13 bytes, so the quote is byte 14.
  const struct {
    std::string strLine;  // the third line, after two good ones
    int nStatus;
    const char* pszNamed;
  } aCases[] = {
      {"remove int absent", 1, "standard input, line 3: no int \"absent\"; nothing was changed"},
      {"add string-list l \"a\\x00b\"", 5, "standard input, line 3: the "},
      {"frob int n 1", 2, "standard input, line 3: \"frob\" is no change (set, add or remove)"},
      {"set float n 1", 2, "line 3: KIND must be int, string, int-list or string-list"},
      {"set int-list n 1", 2, "line 3: set changes an int or a string"},
      {"add int n 1", 2, "line 3: add appends to an int-list or a string-list"},
      {"set int n", 2, "line 3: 3 words where the change is set KIND NAME VALUE"},
      {"set int n 1 2", 2, "line 3: 5 words where the change is set KIND NAME VALUE"},
      {"remove int", 2, "line 3: 2 words where the change is remove KIND NAME"},
      {"set int n 0x10", 2, "line 3: VALUE \"0x10\" of \"n\" is not a 32-bit int"},
      {"set string s \"open", 2, "line 3: the quote at byte 14 is not closed"},
      {"set string s \"a\\qb\"", 2, "line 3: the escape at byte 16 is none of"},
      {"set string s \"a\\x4\"", 2, "line 3: \\x at byte 16 is not followed by two hex digits"},
      {"set string s \"a\"b", 2, "line 3: the quoted word that ends at byte 16 runs on without a blank"},
      {"[\"set\", \"int\"", 2, "line 3: not a JSON array"},
      {"[\"set\", \"string\", \"s\", {\"hex\": \"zz\"}]", 2, "line 3: word 4 is neither a text nor"},
  };
  for (const auto& c : aCases) {
    // A valid line follows the refused one too, so n would become 2 or 3 if anything were written;
    // the byte comparison below catches either.
    SRun run = fnRun({"apply", strFile}, strGood + c.strLine + "\nset int n 3\n");
    EXPECT_EQ(run.nStatus, c.nStatus) << c.strLine << "\n" << run.strErr;
    EXPECT_NE(run.strErr.find(c.pszNamed), std::string::npos) << c.strLine << "\n" << run.strErr;
    EXPECT_EQ(zotest::ReadBytes(fnPath(strFile)), strBefore) << c.strLine;
  }
  // --missing-ok lets the remove of an absent name pass.
  fnOk({"apply", strFile, "--missing-ok"}, strGood + "remove int absent\n");
  // The same two good lines take effect this time, so n is 2 and not the 1 that the refused runs
  // kept.
  EXPECT_EQ(fnOk({"get", strFile, "int", "n"}), "2\n");
  fnOk({"apply", fnFile("none"), "--missing-ok"}, "remove int absent\n");
  EXPECT_FALSE(std::filesystem::exists(fnPath(fnFile("none"))));
}

TEST_P(ZoundataApplyTest, WordsAreQuotedOrTakenAsTheyAre) {
  const std::string strFile = fnFile("quote");
  // A quote or a backslash has a special meaning only in a word that begins with a quote: a"b and
  // back\slash stay as written. The C++ escapes come on top, so "\"\\x41\\x42\"" is the word
  // "\x41\x42" in the line and AB in the store.
  const struct {
    std::string strWord;  // as written in the line
    std::string strText;  // what the store holds
  } aCases[] = {
      {"plain", "plain"},
      {"[a,b]", "[a,b]"},
      {"a=b,c", "a=b,c"},
      {"-x", "-x"},
      {"--", "--"},
      {"a\"b", "a\"b"},
      {"back\\slash", "back\\slash"},
      {"\"two words\"", "two words"},
      {"\"\"", ""},
      {"\"say \\\"hi\\\"\"", "say \"hi\""},
      {"\"\\\\\"", "\\"},
      {"\"tab\\there\"", "tab\there"},
      {"\"\\x41\\x42\"", "AB"},
      {"\"caf\\xc3\\xa9\"", "caf\xC3\xA9"},
      {"\"# not a comment\"", "# not a comment"},
  };
  std::string strLines;
  // Each case gets a name of its own, k0 onwards, so one apply carries the whole table and a wrong
  // value can be traced to its word.
  for (size_t i = 0; i < sizeof aCases / sizeof aCases[0]; i++)
    strLines += "set string k" + std::to_string(i) + " " + aCases[i].strWord + "\n";
  // In the JSON form an int may be a number or a text that holds one.
  strLines += "[\"set\", \"int\", \"n\", -5]\n[\"set\", \"int\", \"m\", \"6\"]\n";
  // Bytes that are not valid UTF-8 cannot be JSON text, so the list's name and its first element
  // are given as hex.
  strLines += "[\"add\", \"string-list\", {\"hex\": \"fffe\"}, {\"hex\": \"fe\"}, \"x\"]\n";
  fnOk({"apply", strFile}, strLines);
  // With -0 the value ends in a NUL byte instead of a line end, so the empty word is expected as
  // exactly one NUL.
  for (size_t i = 0; i < sizeof aCases / sizeof aCases[0]; i++)
    EXPECT_EQ(fnOk({"get", strFile, "string", "k" + std::to_string(i), "-0"}), aCases[i].strText + '\0')
        << aCases[i].strWord;
  EXPECT_EQ(fnOk({"get", strFile, "int", "n"}), "-5\n");
  EXPECT_EQ(fnOk({"get", strFile, "int", "m"}), "6\n");
  // The length 4 is needed because the expected text holds NUL bytes itself: FE, NUL, x, NUL.
  EXPECT_EQ(fnOk({"get", strFile, "string-list", "\xFF\xFE", "-0"}), std::string("\xFE\0x\0", 4));
}

TEST_P(ZoundataApplyTest, AddTakesSeveralValuesForOneList) {
  const std::string strFile = fnFile("add");
  fnOk({"add", strFile, "string-list", "tags", "a", "b", "c"});
  // After -- the word "-d" is a value and not an option, and "[e,f]" is one text, not two
  // elements. The three-element list made above grows to five.
  fnOk({"add", strFile, "string-list", "--", "tags", "-d", "[e,f]"});
  fnOk({"add", strFile, "int-list", "ids", "1", "-2", "3"});
  EXPECT_EQ(fnOk({"get", strFile, "string-list", "tags"}), "a\nb\nc\n-d\n[e,f]\n");
  EXPECT_EQ(fnOk({"get", strFile, "string-list", "tags", "--index", "-1"}), "[e,f]\n");
  EXPECT_EQ(fnOk({"get", strFile, "int-list", "ids", "--json"}), "[1,-2,3]\n");
  // One value that is no int refuses them all.
  EXPECT_EQ(fnRun({"add", strFile, "int-list", "ids", "4", "five"}).nStatus, 2);
  // The valid 4 before the bad word was not appended either.
  EXPECT_EQ(fnOk({"get", strFile, "int-list", "ids", "--index", "-1"}), "3\n");
}

// The parameter doubles as the test's name suffix, which googletest requires to be letters and
// digits, so a parameter with a dot would need a different name function.
INSTANTIATE_TEST_SUITE_P(BackEnds, ZoundataApplyTest, ::testing::Values("dat", "ini"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The deployment script: read with defaults, changes of two kinds and an
// append in one apply, verified with get; run twice on a new store of each
// back end, and refused as a whole on a file that is no store.
TEST_F(ZoundataTest, DeploymentScriptRunsAsIsInBothBackEnds) {
  ZO_POSIX_ONLY("a POSIX shell script");
  const std::string strTool = ZO_TOOL_PATH;
  const char* pszPath = getenv("PATH");
  SRunWith with;
  // The tool's own folder goes first, so a program there is found before one of the same name
  // elsewhere. For a tool at /b/zoundata the value starts with "/b:".
  with.arrEnv = {{"PATH", strTool.substr(0, strTool.rfind('/')) + ":" + (pszPath != NULL ? pszPath : "/usr/bin:/bin")}};
  // fnRun puts the tool's path first in the arguments, so running sh needs a launch of its own.
  auto fnDeploy = [&](const std::string& strStore, const std::string& strVersion) {
    zotest::SLaunch launch;
    launch.arrArgs = {"sh", ZO_EXAMPLES_DIR "/deploy/deploy.sh", strStore, strVersion};
    launch.strDir = m_strDir;
    launch.arrEnv = with.arrEnv;
    return zotest::RunProcess(launch);
  };
  for (const char* pszStore : {"app/Nsettings.dat", "app/Nsettings.ini"}) {
    SRun run = fnDeploy(pszStore, "1.0");
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut, std::string(pszStore) + ": deploy 1 of version 1.0 on port 8080\n");
    // The port is changed between the two runs, so 9000 in the second report shows that the script
    // read the store and did not fall back to 8080.
    fnOk({"set", pszStore, "int", "port", "9000"});
    run = fnDeploy(pszStore, "1.1");
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut, std::string(pszStore) + ": deploy 2 of version 1.1 on port 9000\n");
    EXPECT_EQ(fnOk({"get", pszStore, "string-list", "history"}), "none -> 1.0\n1.0 -> 1.1\n");
    EXPECT_EQ(fnOk({"list", pszStore}), "int\tdeploys\nint\tport\nstring\tversion\nstring-list\thistory\n");
  }
  // rfind with position 0 tests for a prefix; here it confirms that the .ini store really is INI
  // text.
  EXPECT_EQ(zotest::ReadBytes(fnPath("app/Nsettings.ini")).rfind("[m]", 0), 0u);
  // A file that is no store stops the script at its first read, unchanged.
  zotest::WriteBytes(fnPath("passwd"), "root:x:0:0:root:/root:/bin/sh\n");
  SRun run = fnDeploy("passwd", "2.0");
  // The script ends with 3, the status the tool itself gives for a file that is no store.
  EXPECT_EQ(run.nStatus, 3) << run.strErr;
  EXPECT_EQ(zotest::ReadBytes(fnPath("passwd")), "root:x:0:0:root:/root:/bin/sh\n");
}

}  // namespace
