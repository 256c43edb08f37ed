// tests/tools/zoundata_lock_test.cpp — commands that change one file at the
// same time: each holds the file's lock from its load to its save, so every
// command that reported success is in the file, and a command that could
// not have the lock said so and changed nothing.
#include <fcntl.h>
#include <sys/file.h>

#include <set>

#include "ToolTestSupport.h"

namespace {

class ZoundataLockTest : public ZoundataTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ZoundataLockTest, ParallelWritersLoseNothingTheyReported) {
  const std::string strFile = GetParam();
  const int nProcesses = 8, nRounds = 6;
  // Each process adds its own elements to one list and sets ints of its own
  // names, and logs each command's status; each command's messages go to a
  // file of their own.
  std::string strScript;
  for (int i = 0; i < nProcesses; i++) {
    strScript += "( for j in $(seq 1 " + std::to_string(nRounds) + "); do ";
    strScript += fnShellQuote(ZO_TOOL_PATH) + " add " + strFile + " string-list L p" + std::to_string(i) +
                 "-$j 2>err-add-" + std::to_string(i) + "-$j; echo \"$? add p" + std::to_string(i) + "-$j\"; ";
    strScript += fnShellQuote(ZO_TOOL_PATH) + " set " + strFile + " int n" + std::to_string(i) + "_$j $j 2>err-set-" +
                 std::to_string(i) + "-$j; echo \"$? set n" + std::to_string(i) + "_$j\"; ";
    strScript += "done >log-" + std::to_string(i) + " ) & ";
  }
  strScript += "wait";
  ASSERT_EQ(system(("cd " + fnShellQuote(m_strDir) + " || exit 1; " + strScript).c_str()), 0);

  const std::string strElements = fnOk({"get", strFile, "string-list", "L"});
  std::set<std::string> setElements;
  for (size_t n = 0, nEnd; (nEnd = strElements.find('\n', n)) != std::string::npos; n = nEnd + 1)
    setElements.insert(strElements.substr(n, nEnd - n));
  for (int i = 0; i < nProcesses; i++) {
    const std::string strLog = zotest::ReadBytes(fnPath("log-" + std::to_string(i)));
    std::istringstream log(strLog);
    int nStatus = -1;
    std::string strOp, strWhat;
    int nLines = 0;
    while (log >> nStatus >> strOp >> strWhat) {
      nLines++;
      const std::string strRound = strWhat.substr(strWhat.find_first_of("-_") + 1);
      const std::string strErr = zotest::ReadBytes(fnPath("err-" + strOp + "-" + std::to_string(i) + "-" + strRound));
      const bool bInFile = strOp == "add" ? setElements.count(strWhat) > 0
                                          : fnRun({"get", strFile, "int", strWhat}).strOut == strRound + "\n";
      if (nStatus == 0) {
        EXPECT_TRUE(bInFile) << strOp << " " << strWhat << " reported success but is not in " << strFile;
        EXPECT_EQ(strErr, "") << strOp << " " << strWhat;
      } else {
        EXPECT_EQ(nStatus, 1) << strOp << " " << strWhat << "\n" << strErr;
        EXPECT_NE(strErr.find("busy: another process holds it"), std::string::npos) << strOp << " " << strWhat << "\n"
                                                                                    << strErr;
        EXPECT_FALSE(bInFile) << strOp << " " << strWhat << " failed but changed " << strFile;
      }
    }
    EXPECT_EQ(nLines, 2 * nRounds) << "process " << i << " did not run every command:\n" << strLog;
  }
  EXPECT_EQ(fnRun({"check", strFile}).nStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ZoundataLockTest, ::testing::Values("parallel.dat", "parallel.ini"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(9);
                         });

TEST_F(ZoundataTest, BusyFileIsLeftUnchanged) {
  fnOk({"set", "held.dat", "int", "n", "1"});
  const std::string strBefore = zotest::ReadBytes(fnPath("held.dat"));
  // Another process holds the file's lock for longer than a command waits.
  const int fd = open(fnPath("held.dat").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  SRun run = fnRun({"set", "held.dat", "int", "n", "2"});
  EXPECT_EQ(run.nStatus, 1);
  EXPECT_EQ(run.strErr, "zoundata: held.dat: busy: another process holds it; nothing was changed\n");
  // Readers need no lock.
  EXPECT_EQ(fnOk({"get", "held.dat", "int", "n"}), "1\n");
  close(fd);
  EXPECT_EQ(zotest::ReadBytes(fnPath("held.dat")), strBefore);
}

}  // namespace
