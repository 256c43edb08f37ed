// tests/tools/zoundata_lock_test.cpp — commands that change one file at the
// same time: each holds the file's lock from its load to its save, so every
// command that reported success is in the file, and a command that could
// not have the lock said so and changed nothing.
#ifndef _WIN32  // the lock held through flock
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <set>
#include <thread>

#include "FileService.h"
#include "ToolTestSupport.h"

namespace {

class ZoundataLockTest : public ZoundataTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ZoundataLockTest, ParallelWritersLoseNothingTheyReported) {
  const std::string strFile = GetParam();
  const int nProcesses = 8, nRounds = 6;
  // Each writer adds its own elements to one list and sets ints of its own
  // names, one command after another, beside the others.
  struct SCommand {
    std::string strOp, strWhat, strRound;
    SRun run;
  };
  std::vector<std::vector<SCommand>> arrLogs(nProcesses);
  std::vector<std::thread> arrWriters;
  for (int i = 0; i < nProcesses; i++)
    arrWriters.emplace_back([&, i] {
      for (int j = 1; j <= nRounds; j++) {
        const std::string strRound = std::to_string(j), strWriter = std::to_string(i);
        const std::string strElement = "p" + strWriter + "-" + strRound, strName = "n" + strWriter + "_" + strRound;
        arrLogs[i].push_back({"add", strElement, strRound,
                              zotest::RunProcess(fnLaunch({"add", strFile, "string-list", "L", strElement}))});
        arrLogs[i].push_back(
            {"set", strName, strRound, zotest::RunProcess(fnLaunch({"set", strFile, "int", strName, strRound}))});
      }
    });
  for (std::thread& thread : arrWriters) thread.join();

  const std::string strElements = fnOk({"get", strFile, "string-list", "L"});
  std::set<std::string> setElements;
  for (size_t n = 0, nEnd; (nEnd = strElements.find('\n', n)) != std::string::npos; n = nEnd + 1)
    setElements.insert(strElements.substr(n, nEnd - n));
  for (int i = 0; i < nProcesses; i++) {
    for (const SCommand& c : arrLogs[i]) {
      const bool bInFile = c.strOp == "add" ? setElements.count(c.strWhat) > 0
                                            : fnRun({"get", strFile, "int", c.strWhat}).strOut == c.strRound + "\n";
      if (c.run.nStatus == 0) {
        EXPECT_TRUE(bInFile) << c.strOp << " " << c.strWhat << " reported success but is not in " << strFile;
        EXPECT_EQ(c.run.strErr, "") << c.strOp << " " << c.strWhat;
      } else {
        EXPECT_EQ(c.run.nStatus, 4) << c.strOp << " " << c.strWhat << "\n" << c.run.strErr;
        EXPECT_NE(c.run.strErr.find("busy: another process holds it"), std::string::npos)
            << c.strOp << " " << c.strWhat << "\n"
            << c.run.strErr;
        EXPECT_FALSE(bInFile) << c.strOp << " " << c.strWhat << " failed but changed " << strFile;
      }
    }
    EXPECT_EQ(arrLogs[i].size(), size_t(2 * nRounds)) << "writer " << i << " did not run every command";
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
  // Another process holds the file's lock for longer than a command waits:
  // on POSIX a plain flock of the file, on Windows a transaction of this
  // process (the file's named mutex).
#ifdef _WIN32
  CFileTransaction hold;
  ASSERT_EQ(hold.Open(fnPath("held.dat").c_str()), ZO_FILE_OK);
#else
  const int fd = open(fnPath("held.dat").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
#endif
  SRun run = fnRun({"set", "held.dat", "int", "n", "2"});
  EXPECT_EQ(run.nStatus, 4);
  EXPECT_EQ(run.strErr, "zoundata: held.dat: busy: another process holds it; nothing was changed\n");
  // Readers need no lock.
  EXPECT_EQ(fnOk({"get", "held.dat", "int", "n"}), "1\n");
#ifdef _WIN32
  hold.Close();
#else
  close(fd);
#endif
  EXPECT_EQ(zotest::ReadBytes(fnPath("held.dat")), strBefore);
}

}  // namespace
