// tests/tools/zoundata_journal_test.cpp — the journal command: FOLDER is a
// folder, the delay timer runs while standard input is idle, every signal
// that would end it writes what was read, and a line the journal cannot
// hold is left out by itself, named by its number.
#include <chrono>
#include <thread>

#ifndef _WIN32  // the signals of the POSIX-only test
#include <signal.h>
#endif

#include "ToolTestSupport.h"

namespace {

// The journal command running with a pipe for its standard input.
class CJournalProcess : public zotest::CProcess {
 public:
  explicit CJournalProcess(zotest::SLaunch launch) {
    launch.eOut = zotest::EStream::Null;
    launch.eErr = zotest::EStream::File;
    launch.strErrFile = launch.strDir + "/.stderr";
    EXPECT_TRUE(Start(launch)) << Wait().strErr;
  }
#ifndef _WIN32
  // Waits (at most 20 s) until the process has installed its handler of
  // SIGTERM, which its status in /proc shows.
  bool fnWaitForHandler() {
    for (int i = 0; i < 2000; i++) {
      const std::string strStatus = zotest::ReadBytes("/proc/" + std::to_string(Id()) + "/status");
      const size_t n = strStatus.find("SigCgt:\t");
      if (n != std::string::npos && (std::stoull(strStatus.substr(n + 8, 16), nullptr, 16) & (1ull << (SIGTERM - 1))))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void fnSignal(int nSignal) { kill(static_cast<pid_t>(Id()), nSignal); }
#endif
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
    SRun run = fnRun({"journal", pszFolder, "events.ini", "--parents"}, "one\n");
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
  SRun run = fnRun({"journal", "j", "k.ini", "--parents"}, strInput);
  EXPECT_EQ(run.nStatus, 5) << run.strErr;
  EXPECT_EQ(run.strErr,
            "zoundata: j/Nk.ini: line 2 holds a carriage return (CR), which would split it in the file; left out\n"
            "zoundata: j/Nk.ini: line 4 holds a NUL byte, which would cut it short; left out\n"
            "zoundata: j/Nk.ini: 2 of 5 lines were left out\n");
  const std::string strShow = fnOk({"journal-show", "j/Nk.ini"});
  EXPECT_NE(strShow.find("3 lines\n  0000 \"first\"\n  0001 \"third\"\n  0002 \"last\"\n"), std::string::npos)
      << strShow;
}

TEST_F(ZoundataTest, JournalDelayRunsWhileInputIsIdle) {
  CJournalProcess process(fnLaunch({"journal", "j", "k.ini", "--delay", "1", "--parents"}));
  EXPECT_TRUE(process.Write("waiting line\n"));
  // Written after the delay, while standard input stays open and silent.
  EXPECT_TRUE(fnWaitForText(fnPath("j/Nk.ini"), "waiting line"));
  process.CloseInput();
  EXPECT_EQ(process.Wait(120000).nStatus, 0);
}

TEST_F(ZoundataTest, JournalStopSignalsWriteWhatWasRead) {
#ifdef _WIN32
  ZO_POSIX_ONLY("signals sent to the tool");
#else
  for (int nSignal : {SIGTERM, SIGINT}) {
    const std::string strFile = "k" + std::to_string(nSignal) + ".ini";
    CJournalProcess process(fnLaunch({"journal", "j", strFile, "--delay", "3600", "--parents"}));
    ASSERT_TRUE(process.fnWaitForHandler());
    EXPECT_TRUE(process.Write("before the signal\n"));
    process.fnSignal(nSignal);
    EXPECT_EQ(process.Wait(120000).nStatus, 128 + nSignal);
    EXPECT_NE(zotest::ReadBytes(fnPath("j/N" + strFile)).find("before the signal"), std::string::npos) << nSignal;
    EXPECT_NE(zotest::ReadBytes(fnPath(".stderr")).find("every line read before it was written"), std::string::npos);
  }
#endif
}

// Every signal whose default action ends the process, and that another
// process sends, ends the input instead: the batch is written and the
// command says how many lines it added.
TEST_F(ZoundataTest, JournalEverySignalThatWouldEndItWritesWhatWasRead) {
#ifdef _WIN32
  ZO_POSIX_ONLY("signals sent to the tool");
#else
  const struct {
    int nSignal;
    const char* pszName;
  } aSignals[] = {{SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"}, {SIGUSR1, "SIGUSR1"},
                  {SIGUSR2, "SIGUSR2"}, {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}};
  for (const auto& s : aSignals) {
    SCOPED_TRACE(s.pszName);
    const std::string strFile = std::string("k") + s.pszName + ".ini";
    CJournalProcess process(fnLaunch({"journal", "j", strFile, "--delay", "3600", "--parents"}));
    ASSERT_TRUE(process.fnWaitForHandler());
    EXPECT_TRUE(process.Write("first\nsecond\n"));
    // What is in the pipe when the signal comes is read too.
    process.fnSignal(s.nSignal);
    EXPECT_EQ(process.Wait(120000).nStatus, 128 + s.nSignal);
    const std::string strJournal = zotest::ReadBytes(fnPath("j/N" + strFile));
    EXPECT_NE(strJournal.find("first"), std::string::npos) << strJournal;
    EXPECT_NE(strJournal.find("second"), std::string::npos) << strJournal;
    EXPECT_NE(zotest::ReadBytes(fnPath(".stderr"))
                  .find("j/N" + strFile + ": stopped by " + s.pszName + "; 2 lines added: every line read before it"),
              std::string::npos)
        << zotest::ReadBytes(fnPath(".stderr"));
  }
#endif
}

}  // namespace
