// tests/tools/zoundata_journal_test.cpp — the journal command: FOLDER is a
// folder, the delay timer runs while standard input is idle, SIGINT and
// SIGTERM write what was read, and a line the journal cannot hold is left
// out by itself, named by its number.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <chrono>
#include <thread>

#include "ToolTestSupport.h"

extern char** environ;

namespace {

// The journal command running with a pipe for its standard input.
class CJournalProcess {
 public:
  CJournalProcess(const std::string& strDir, const std::vector<std::string>& arrArgs) {
    int afd[2];
    EXPECT_EQ(pipe(afd), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, afd[0], 0);
    posix_spawn_file_actions_addclose(&actions, afd[1]);
    const std::string strErr = strDir + "/.stderr";
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> arrAll = {ZO_TOOL_PATH};
    arrAll.insert(arrAll.end(), arrArgs.begin(), arrArgs.end());
    std::vector<char*> arrArgv;
    for (std::string& str : arrAll) arrArgv.push_back(&str[0]);
    arrArgv.push_back(nullptr);
    const std::string strCwd = std::filesystem::current_path();
    std::filesystem::current_path(strDir);
    EXPECT_EQ(posix_spawn(&m_pid, ZO_TOOL_PATH, &actions, nullptr, arrArgv.data(), environ), 0);
    std::filesystem::current_path(strCwd);
    posix_spawn_file_actions_destroy(&actions);
    close(afd[0]);
    m_fdIn = afd[1];
  }
  ~CJournalProcess() {
    if (m_fdIn >= 0) close(m_fdIn);
    if (m_pid > 0) fnWait();
  }
  void fnWrite(const std::string& str) {
    EXPECT_EQ(write(m_fdIn, str.data(), str.size()), static_cast<ssize_t>(str.size()));
  }
  void fnCloseInput() {
    close(m_fdIn);
    m_fdIn = -1;
  }
  // Waits (at most 20 s) until the process has installed its handler of
  // SIGTERM, which its status in /proc shows.
  bool fnWaitForHandler() {
    for (int i = 0; i < 2000; i++) {
      const std::string strStatus = zotest::ReadBytes("/proc/" + std::to_string(m_pid) + "/status");
      const size_t n = strStatus.find("SigCgt:\t");
      if (n != std::string::npos && (std::stoull(strStatus.substr(n + 8, 16), nullptr, 16) & (1ull << (SIGTERM - 1))))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void fnSignal(int nSignal) { kill(m_pid, nSignal); }
  // The exit status (128 + the signal that ended it).
  int fnWait() {
    int nWait = 0;
    waitpid(m_pid, &nWait, 0);
    m_pid = -1;
    return WIFEXITED(nWait) ? WEXITSTATUS(nWait) : 128 + WTERMSIG(nWait);
  }

 private:
  pid_t m_pid = -1;  // the command
  int m_fdIn = -1;   // the pipe's end that feeds its standard input
};

// Waits (at most 20 s) until the file holds the text.
bool fnWaitForText(const std::string& strFile, const std::string& strText) {
  for (int i = 0; i < 2000; i++) {
    if (zotest::ReadBytes(strFile).find(strText) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(ZoundataTest, JournalFolderIsAFolder) {
  for (const char* pszFolder : {"logs", "logs/", "deep/er", "./here/"}) {
    SRun run = fnRun({"journal", pszFolder, "events.ini"}, "one\n");
    EXPECT_EQ(run.nStatus, 0) << pszFolder << "\n" << run.strErr;
    std::string strFolder = pszFolder;
    if (strFolder.back() != '/') strFolder += "/";
    EXPECT_EQ(run.strOut, strFolder + "Nevents.ini: 1 line added\n");
    EXPECT_TRUE(std::filesystem::exists(fnPath(strFolder + "Nevents.ini"))) << pszFolder;
  }
  EXPECT_FALSE(std::filesystem::exists(fnPath("logsNevents.ini")));
}

TEST_F(ZoundataTest, JournalLeavesOutOnlyTheLinesItCannotHold) {
  const std::string strInput = std::string("first\nwith\rcr\nthird\r\nwith\0nul\nlast", 34);
  SRun run = fnRun({"journal", "j", "k.ini"}, strInput);
  EXPECT_EQ(run.nStatus, 1) << run.strErr;
  EXPECT_EQ(run.strErr,
            "zoundata: j/Nk.ini: line 2 holds a carriage return (CR), which would split it in the file; left out\n"
            "zoundata: j/Nk.ini: line 4 holds a NUL byte, which would cut it short; left out\n"
            "zoundata: j/Nk.ini: 2 of 5 lines were left out\n");
  const std::string strShow = fnOk({"journal-show", "j/Nk.ini"});
  EXPECT_NE(strShow.find("3 lines\n  0000 \"first\"\n  0001 \"third\"\n  0002 \"last\"\n"), std::string::npos)
      << strShow;
}

TEST_F(ZoundataTest, JournalDelayRunsWhileInputIsIdle) {
  CJournalProcess process(m_strDir, {"journal", "j", "k.ini", "--delay", "1"});
  process.fnWrite("waiting line\n");
  // Written after the delay, while standard input stays open and silent.
  EXPECT_TRUE(fnWaitForText(fnPath("j/Nk.ini"), "waiting line"));
  process.fnCloseInput();
  EXPECT_EQ(process.fnWait(), 0);
}

TEST_F(ZoundataTest, JournalStopSignalsWriteWhatWasRead) {
  for (int nSignal : {SIGTERM, SIGINT}) {
    const std::string strFile = "k" + std::to_string(nSignal) + ".ini";
    CJournalProcess process(m_strDir, {"journal", "j", strFile, "--delay", "3600"});
    ASSERT_TRUE(process.fnWaitForHandler());
    process.fnWrite("before the signal\n");
    process.fnSignal(nSignal);
    EXPECT_EQ(process.fnWait(), 128 + nSignal);
    EXPECT_NE(zotest::ReadBytes(fnPath("j/N" + strFile)).find("before the signal"), std::string::npos) << nSignal;
    EXPECT_NE(zotest::ReadBytes(fnPath(".stderr")).find("every line read before it was written"), std::string::npos);
  }
}

}  // namespace
