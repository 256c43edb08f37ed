// tests/tools/Process_test.cpp — the tests' child processes (Process.h), with
// the zoundata tool as the child: arguments arrive as given, whatever they
// hold; the working folder, environment and standard input reach it; large
// output and input pass both ways at once; a child past its time limit or
// killed ends, and one that cannot start says why.
#include "Process.h"

#include <nlohmann/json.hpp>

#include "ToolTestSupport.h"

namespace {

TEST(ProcessCommandLineTest, WindowsCommandLineQuotesByTheRunTimesRules) {
  struct SCase {
    std::vector<std::string> arrArgs;
    const char* pszLine;
  };
  const SCase aCases[] = {
      {{"C:/bin/tool.exe"}, "\"C:/bin/tool.exe\""},
      {{"p", "plain", "a\\b", "C:\\dir\\"}, "\"p\" plain a\\b C:\\dir\\"},
      {{"p", "", "two words", "tab\there"}, "\"p\" \"\" \"two words\" \"tab\there\""},
      {{"p", "say \"hi\""}, "\"p\" \"say \\\"hi\\\"\""},
      {{"p", "\""}, "\"p\" \"\\\"\""},
      // Backslashes double only before a quote, the closing one included.
      {{"p", "a\\\"b"}, "\"p\" \"a\\\\\\\"b\""},
      {{"p", "end\\ here\\"}, "\"p\" \"end\\ here\\\\\""},
      {{"p", "x\\\\ y"}, "\"p\" \"x\\\\ y\""},
  };
  for (const SCase& c : aCases) EXPECT_EQ(zotest::WindowsCommandLine(c.arrArgs), c.pszLine);
}

using ProcessTest = ZoundataTest;

TEST_F(ProcessTest, ArgumentsArriveAsGiven) {
  const std::vector<std::string> arrValues = {
      "two words",
      "",
      "\"",
      "say \"hi\"",
      "a\\b",
      "a\\\"b",
      "end\\",
      "end\\\\",
      "\\\\server\\share",
      " lead",
      "tab\tnewline\n",
      "'single'",
      "$HOME %PATH% `x` *?",
      "caf\xC3\xA9",
      "a&b|c<d>e^f",
  };
  std::vector<std::string> arrArgs = {"set", "args.dat", "string", "--"};
  for (size_t i = 0; i < arrValues.size(); i++) {
    arrArgs.push_back("v" + std::to_string(i));
    arrArgs.push_back(arrValues[i]);
  }
  zotest::SProcessResult result = zotest::RunProcess(fnLaunch(arrArgs));
  ASSERT_EQ(result.nStatus, 0) << result.strErr;
  result = zotest::RunProcess(fnLaunch({"dump", "args.dat", "--json"}));
  ASSERT_EQ(result.nStatus, 0) << result.strErr;
  const nlohmann::json j = nlohmann::json::parse(result.strOut, nullptr, false);
  ASSERT_TRUE(j.is_object()) << result.strOut;
  ASSERT_EQ(j["string"].size(), arrValues.size()) << result.strOut;
  for (size_t i = 0; i < arrValues.size(); i++) EXPECT_EQ(j["string"][i]["value"], arrValues[i]) << i;
}

TEST_F(ProcessTest, FolderEnvironmentAndInputReachTheChild) {
  // The relative name is the working folder's, the pairs come from
  // standard input, and TMPDIR chooses where the demo works.
  zotest::SLaunch launch = fnLaunch({"set", "here.ini", "string", "-"});
  EXPECT_EQ(zotest::RunProcess(launch, "k\tv\n").nStatus, 0);
  EXPECT_EQ(fnOk({"get", "here.ini", "string", "k"}), "v\n");
  std::filesystem::create_directory(fnPath("tmp"));
  launch = fnLaunch({"demo"});
  launch.arrEnv = {{"TMPDIR", fnPath("tmp")}};
  zotest::SProcessResult result = zotest::RunProcess(launch);
  EXPECT_EQ(result.nStatus, 0) << result.strErr;
  EXPECT_NE(result.strOut.find(fnPath("tmp")), std::string::npos) << result.strOut;
}

TEST_F(ProcessTest, LargeInputAndOutputPassAtOnce) {
  // Far beyond a pipe's buffer both ways: the child's output is read while
  // its input is still being written.
  std::string strInput;
  for (int i = 0; i < 20000; i++) strInput += "name" + std::to_string(i) + "\tvalue " + std::to_string(i) + "\n";
  zotest::SLaunch launch = fnLaunch({"set", "big.ini", "string", "-"});
  zotest::SProcessResult result = zotest::RunProcess(launch, strInput);
  ASSERT_EQ(result.nStatus, 0) << result.strErr;
  result = zotest::RunProcess(fnLaunch({"dump", "big.ini"}));
  EXPECT_EQ(result.nStatus, 0) << result.strErr;
  EXPECT_GT(result.strOut.size(), strInput.size());
  EXPECT_NE(result.strOut.find("\"name19999\" = \"value 19999\""), std::string::npos);
}

TEST_F(ProcessTest, ChildPastItsLimitOrKilledEnds) {
  // The journal reads standard input, which stays open: it never ends.
  zotest::CProcess process;
  ASSERT_TRUE(process.Start(fnLaunch({"journal", "j", "k.ini", "--delay", "3600", "--parents"})));
  EXPECT_GT(process.Id(), 0);
  zotest::SProcessResult result = process.Wait(200);
  EXPECT_TRUE(result.bTimedOut);
  EXPECT_EQ(result.nStatus, 137);

  zotest::CProcess killed;
  ASSERT_TRUE(killed.Start(fnLaunch({"journal", "j", "k.ini", "--delay", "3600", "--parents"})));
  EXPECT_TRUE(killed.Write("one line\n"));
  killed.Kill();
  result = killed.Wait();
  EXPECT_FALSE(result.bTimedOut);
  EXPECT_EQ(result.nStatus, 137);
  // Input to a child that is gone fails instead of ending the caller.
  EXPECT_FALSE(killed.Write(std::string(1 << 20, 'x')));
}

TEST_F(ProcessTest, ProgramThatCannotStartSaysWhy) {
  zotest::SLaunch launch;
  launch.arrArgs = {fnPath("no-such-program")};
  zotest::SProcessResult result = zotest::RunProcess(launch);
  EXPECT_EQ(result.nStatus, -1);
  EXPECT_NE(result.strErr.find("no-such-program"), std::string::npos) << result.strErr;
}

}  // namespace
