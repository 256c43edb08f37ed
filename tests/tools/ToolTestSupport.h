// tests/tools/ToolTestSupport.h — running the built zoundata program on
// files in a temporary folder, for the tool's end-to-end suites.
#ifndef ZOUNDATA_TESTS_TOOLS_TOOLTESTSUPPORT_H_
#define ZOUNDATA_TESTS_TOOLS_TOOLTESTSUPPORT_H_

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifndef _WIN32  // the forked children of the POSIX-only tests
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FileBytes.h"
#include "TempDir.h"

// What one run of the tool gave.
struct SRun {
  int nStatus = -1;    // exit status (128 + the signal that ended it)
  std::string strOut;  // standard output
  std::string strErr;  // standard error
};

inline std::string fnShellQuote(const std::string& str) {
  std::string strOut = "'";
  for (char ch : str) strOut += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return strOut + "'";
}

// What dump --json prints, without the file's name, back end and size:
// the entries alone, which two files with the same contents share.
inline std::string fnEntriesJson(const std::string& strJson) {
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(strJson, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return "not JSON: " + strJson;
  for (const char* pszKey : {"file", "backend", "size"}) j.erase(pszKey);
  return j.dump(2);
}

class ZoundataTest : public ::testing::Test {
 protected:
  std::string fnPath(const std::string& strName) const { return m_dir.File(strName); }

  // Runs the tool with these arguments (and this standard input), in the
  // temporary folder. strStdout, when given, is the shell's redirection of
  // standard output instead of the file the run reads back (">&-" closes
  // it); strEnv goes before the command (variable assignments).
  SRun fnRun(const std::vector<std::string>& arrArgs, const std::string& strInput = "",
             const std::string& strStdout = "", const std::string& strEnv = "") {
    const std::string strIn = fnPath(".stdin"), strOut = fnPath(".stdout"), strErr = fnPath(".stderr");
    zotest::WriteBytes(strIn, strInput);
    zotest::WriteBytes(strOut, "");
    std::string strCommand = "cd " + fnShellQuote(m_strDir) + " && " + strEnv + " " + fnShellQuote(ZO_TOOL_PATH);
    for (const std::string& strArg : arrArgs) strCommand += " " + fnShellQuote(strArg);
    strCommand += " <" + fnShellQuote(strIn) + " " + (strStdout.empty() ? ">" + fnShellQuote(strOut) : strStdout) +
                  " 2>" + fnShellQuote(strErr);
    SRun run;
    const int nWait = system(strCommand.c_str());
    // A signal shows as 128 + its number, as a shell reports it.
    run.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : WIFSIGNALED(nWait) ? 128 + WTERMSIG(nWait) : -1;
    run.strOut = zotest::ReadBytes(strOut);
    run.strErr = zotest::ReadBytes(strErr);
    return run;
  }

  // Runs the tool and expects success.
  std::string fnOk(const std::vector<std::string>& arrArgs, const std::string& strInput = "") {
    SRun run = fnRun(arrArgs, strInput);
    std::string strCommand;
    for (const std::string& strArg : arrArgs) strCommand += " " + strArg;
    EXPECT_EQ(run.nStatus, 0) << strCommand << "\n" << run.strErr;
    return run.strOut;
  }

  // A store with entries of every kind, names that share prefixes and digits,
  // a "%", an empty name and an empty list element.
  void fnMakeStore(const std::string& strFile, const std::string& strBackEnd) {
    fnOk({"set", strFile, "int", "answer", "42", strBackEnd});
    fnOk({"set", strFile, "int", "", "-2147483648", strBackEnd});
    fnOk({"set", strFile, "string", "greeting", "hello, world", strBackEnd});
    fnOk({"set", strFile, "string", "50%", "caf\xC3\xA9", strBackEnd});
    for (const char* psz : {"7", "9", "-1"}) fnOk({"add", strFile, "int-list", "a", psz, strBackEnd});
    fnOk({"add", strFile, "int-list", "a_1", "100", strBackEnd});
    for (const char* psz : {"red", "", "blue"}) fnOk({"add", strFile, "string-list", "colours", psz, strBackEnd});
  }

  zotest::CTempDir m_dir;                     // the test's temporary folder, removed after it
  const std::string m_strDir = m_dir.Path();  // its path
};

#endif  // ZOUNDATA_TESTS_TOOLS_TOOLTESTSUPPORT_H_
