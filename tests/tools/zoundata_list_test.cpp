// tests/tools/zoundata_list_test.cpp — list: the names of each kind or of
// one, matching a glob, one a line, NUL-ended or as JSON; and the bash
// completion, which completes entry names from it.
#include "ToolTestSupport.h"

namespace {

class ZoundataListTest : public ZoundataTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // A store with names of every kind, some alike but for a byte.
  std::string fnMake() {
    const std::string strFile = std::string("names.") + GetParam();
    fnOk({"set", strFile, "int", "alpha", "1", "beta", "2", "a*b", "3", "[x]", "4"});
    fnOk({"set", strFile, "string", "alpha", "s", "Alpha", "t", "two words", "u"});
    fnOk({"add", strFile, "int-list", "ids", "1"});
    fnOk({"add", strFile, "string-list", "colours", "red"});
    return strFile;
  }
};

TEST_P(ZoundataListTest, NamesOfEachKindMatchingAGlob) {
  const std::string strFile = fnMake();
  EXPECT_EQ(fnOk({"list", strFile}),
            "int\talpha\nint\tbeta\nint\ta*b\nint\t[x]\nstring\talpha\nstring\tAlpha\nstring\ttwo words\n"
            "int-list\tids\nstring-list\tcolours\n");
  const struct {
    std::vector<std::string> arrArgs;
    std::string strOut;
  } aCases[] = {
      {{"--kind", "int"}, "alpha\nbeta\na*b\n[x]\n"},
      {{"--kind", "string-list"}, "colours\n"},
      {{"--kind", "int", "a*"}, "alpha\na*b\n"},
      {{"--kind", "int", "?eta"}, "beta\n"},
      {{"--kind", "int", "a\\*b"}, "a*b\n"},
      {{"--kind", "int", "[[]x]"}, "[x]\n"},
      {{"--kind", "int", "[ab]*"}, "alpha\nbeta\na*b\n"},
      {{"--kind", "int", "[!a]*"}, "beta\n[x]\n"},
      {{"--kind", "int", "*[a-c]"}, "alpha\nbeta\na*b\n"},
      {{"--kind", "string", "[Aa]lpha"}, "alpha\nAlpha\n"},
      {{"--kind", "string", "alpha"}, "alpha\n"},
      {{"--kind", "string", "*o w*"}, "two words\n"},
      {{"--kind", "string", "nothing*"}, ""},
      {{"*s"}, "string\ttwo words\nint-list\tids\nstring-list\tcolours\n"},
      {{"--kind", "int", "-0", "*a"}, std::string("alpha\0beta\0", 11)},
      {{"--kind", "string", "--json"}, "[\"alpha\",\"Alpha\",\"two words\"]\n"},
      {{"--json", "?d*"}, "{\"int\":[],\"string\":[],\"int-list\":[\"ids\"],\"string-list\":[]}\n"},
  };
  for (const auto& c : aCases) {
    std::vector<std::string> arrArgs = {"list", strFile};
    arrArgs.insert(arrArgs.end(), c.arrArgs.begin(), c.arrArgs.end());
    EXPECT_EQ(fnOk(arrArgs), c.strOut) << fnCommand(arrArgs);
  }
}

// A name the store holds twice is listed once: get and remove reach only
// the first.
TEST_F(ZoundataTest, ListNamesEachNameOnceAsTheStoreFindsIt) {
  zotest::WriteBytes(fnPath("twice.ini"), "[m]\ni_c=2\ns_c=0\nia_c=0\nsa_c=0\n[i_v]\nn0=a\nv0=1\nn1=a\nv1=2\n");
  EXPECT_EQ(fnOk({"list", "twice.ini"}), "int\ta\n");
  // A glob that would take exponential time by backtracking ends at once.
  fnOk({"set", "long.dat", "int", std::string(3000, 'a'), "1"});
  EXPECT_EQ(fnOk({"list", "long.dat", "*a*a*a*a*a*a*a*a*a*a*a*a*b"}), "");
  EXPECT_EQ(fnOk({"list", "long.dat", "*a*a*a*a*a*a*a*a*a*a*a*a"}), "int\t" + std::string(3000, 'a') + "\n");
  EXPECT_EQ(fnOk({"list", "-", "--kind", "int"}, zotest::ReadBytes(fnPath("twice.ini"))), "a\n");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ZoundataListTest, ::testing::Values("dat", "ini"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A word bash reads as the text it is.
std::string sfnShellQuote(const std::string& str) {
  std::string strOut = "'";
  for (char ch : str) strOut += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return strOut + "'";
}

TEST_P(ZoundataListTest, BashCompletionCompletesEntryNames) {
  ZO_POSIX_ONLY("the bash completion script");
  const std::string strFile = fnMake();
  const struct {
    std::string strWords;  // the words after the program, the last being completed
    std::string strReply;  // what completion offers, one a line
  } aCases[] = {
      {"get " + strFile + " int ''", "alpha\nbeta\na*b\n[x]\n"},
      {"get " + strFile + " int b", "beta\n"},
      {"get --json " + strFile + " string A", "Alpha\n"},
      {"get " + strFile + " string t", "two words\n"},
      {"get " + strFile + " string-list ''", "colours\n"},
      {"remove " + strFile + " int beta a", "alpha\na*b\n"},
      {"set " + strFile + " int alpha 1 b", "beta\n"},
      {"set " + strFile + " int alpha ''", "\n"},
      {"add --wait 3 " + strFile + " int-list i", "ids\n"},
      {"get " + strFile + " int -- ''", "alpha\nbeta\na*b\n[x]\n"},
      {"get none.dat int ''", "\n"},
      {"list " + strFile + " --kind ''", "int\nstring\nint-list\nstring-list\n"},
  };
  for (const auto& c : aCases) {
    const std::string strScript = "source " + sfnShellQuote(ZO_COMPLETION_PATH) + "; COMP_WORDS=(" +
                                  sfnShellQuote(ZO_TOOL_PATH) + " " + c.strWords +
                                  "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _zoundata; printf '%s\\n' "
                                  "\"${COMPREPLY[@]}\"";
    zotest::WriteBytes(fnPath("complete.sh"), strScript);
    zotest::SLaunch launch;
    launch.arrArgs = {"bash", "complete.sh"};
    launch.strDir = m_strDir;
    const SRun run = zotest::RunProcess(launch);
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(run.strOut, c.strReply) << c.strWords;
  }
}

}  // namespace
