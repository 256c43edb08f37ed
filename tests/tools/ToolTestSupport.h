// tests/tools/ToolTestSupport.h — running the built zoundata program on
// files in a temporary folder, for the tool's end-to-end suites.
#ifndef ZOUNDATA_TESTS_TOOLS_TOOLTESTSUPPORT_H_
#define ZOUNDATA_TESTS_TOOLS_TOOLTESTSUPPORT_H_

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "FileBytes.h"
#include "Portable.h"
#include "Process.h"
#include "TempDir.h"

// What one run of the tool gave: its exit status (128 + the signal that
// ended it on POSIX), standard output and standard error.
using SRun = zotest::SProcessResult;

// How a run differs from a plain one.
struct SRunWith {
  zotest::EStream eOut = zotest::EStream::Capture;          // where standard output goes
  std::string strOutFile;                                   // with EStream::File
  std::vector<std::pair<std::string, std::string>> arrEnv;  // added to the environment
  int nLimitMs = 120000;                                    // a run still going then is killed (and fails the test)
};

// What dump --json prints, without the file's name, back end and size:
// the entries alone, which two files with the same contents share.
inline std::string fnEntriesJson(const std::string& strJson) {
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(strJson, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return "not JSON: " + strJson;
  for (const char* pszKey : {"file", "backend", "size"}) j.erase(pszKey);
  return j.dump(2);
}

// JSON the tool printed, or (when it is none) the text itself as a JSON
// string, so that a test compares instead of ending in an exception.
inline nlohmann::json fnParseJson(const std::string& strJson) {
  nlohmann::json j = nlohmann::json::parse(strJson, nullptr, false);
  return j.is_discarded() ? nlohmann::json("not JSON: " + strJson) : j;
}

class ZoundataTest : public ::testing::Test {
 protected:
  std::string fnPath(const std::string& strName) const { return m_dir.File(strName); }

  // The tool with these arguments, run in the temporary folder.
  zotest::SLaunch fnLaunch(const std::vector<std::string>& arrArgs) const {
    zotest::SLaunch launch;
    launch.arrArgs = {ZO_TOOL_PATH};
    launch.arrArgs.insert(launch.arrArgs.end(), arrArgs.begin(), arrArgs.end());
    launch.strDir = m_strDir;
    return launch;
  }

  // Runs the tool with these arguments (and this standard input) in the
  // temporary folder, without a shell.
  SRun fnRun(const std::vector<std::string>& arrArgs, const std::string& strInput = "", const SRunWith& with = {}) {
    zotest::SLaunch launch = fnLaunch(arrArgs);
    launch.arrEnv = with.arrEnv;
    launch.eOut = with.eOut;
    launch.strOutFile = with.strOutFile;
    SRun run = zotest::RunProcess(launch, strInput, with.nLimitMs);
    EXPECT_FALSE(run.bTimedOut) << fnCommand(arrArgs) << " did not end within " << with.nLimitMs << " ms";
    return run;
  }

  static std::string fnCommand(const std::vector<std::string>& arrArgs) {
    std::string strCommand = "zoundata";
    for (const std::string& strArg : arrArgs) strCommand += " " + strArg;
    return strCommand;
  }

  // Runs the tool and expects success.
  std::string fnOk(const std::vector<std::string>& arrArgs, const std::string& strInput = "") {
    SRun run = fnRun(arrArgs, strInput);
    EXPECT_EQ(run.nStatus, 0) << fnCommand(arrArgs) << "\n" << run.strErr;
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
