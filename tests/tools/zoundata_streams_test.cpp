// tests/tools/zoundata_streams_test.cpp — the zoundata tool's output counts:
// a write that does not get through is a failure, and running out of memory
// anywhere is one message and status 5, never an abort.
#include "FaultWalk.h"
#include "ToolTestSupport.h"

namespace {

TEST_F(ZoundataTest, OutputThatCannotBeWrittenFails) {
  fnMakeStore("store.dat", "--container");
  struct SCase {
    zotest::EStream eOut;  // where standard output goes
    const char* pszFile;   // with EStream::File
    const char* pszCause;  // what the message must say
  };
  const SCase aCases[] = {
#ifndef _WIN32  // a device that is always full
      {zotest::EStream::File, "/dev/full", "No space left on device"},
#endif
      {zotest::EStream::Closed, "", "standard output is closed"},
  };
  const std::vector<std::vector<std::string>> arrCommands = {
      {"dump", "store.dat"},
      {"dump", "store.dat", "--json"},
      {"get", "store.dat", "int-list", "a"},
      {"check", "store.dat"},
      {"--help"},
      {"get", "--help"},
      {"--version"},
  };
  for (const SCase& c : aCases) {
    for (const std::vector<std::string>& arr : arrCommands) {
      SRunWith with;
      with.eOut = c.eOut;
      with.strOutFile = c.pszFile;
      SRun run = fnRun(arr, "", with);
      EXPECT_EQ(run.nStatus, 5) << c.pszCause << " " << arr[0];
      EXPECT_EQ(run.strErr, std::string("zoundata: the output could not be written: ") + c.pszCause + "\n")
          << c.pszCause << " " << arr[0];
    }
  }
  // A command with nothing to print succeeds without standard output, and
  // no file it opens takes the closed descriptor's place.
  SRunWith closed;
  closed.eOut = zotest::EStream::Closed;
  EXPECT_EQ(fnRun({"set", "store.dat", "string", "greeting", "changed"}, "", closed).nStatus, 0);
  EXPECT_EQ(fnOk({"get", "store.dat", "string", "greeting"}), "changed\n");
  EXPECT_EQ(fnOk({"get", "store.dat", "int", "answer"}), "42\n");
}

// Walks every allocation of a command: the k-th fails, for k = 1, 2, ...
// until a run no longer reaches it. Each run ends with status 0 (the
// failure was absorbed) or 5 with one line on standard error, and leaves the
// file as it was or as the command makes it.
class ZoundataMemoryTest : public ZoundataTest {
 protected:
  struct SWalk {
    std::vector<std::string> arrArgs;  // the command
    std::string strFile;               // the file it works on
    std::string strAfter;              // the file's bytes after a successful run ("" : unchanged)
    int nStatus = 0;                   // the status of a run without failures
  };
  void fnWalk(const SWalk& walk) {
    const std::string strBefore = zotest::ReadBytes(fnPath(walk.strFile));
    const std::string strReport = fnPath(".malloc-report");
    // The k-th allocation of the tool's process fails; the preloaded library
    // writes the report when the process ends without reaching it.
    long nFailAt = 0;
    const zotest::CFaultKind kind{"allocation of the tool",
                                  [&](long k) {
                                    nFailAt = k;
                                    std::filesystem::remove(strReport);
                                  },
                                  [&] { return std::filesystem::exists(strReport); }, [&] { nFailAt = 0; }};
    SCOPED_TRACE(walk.arrArgs[0]);
    long nReached = zotest::WalkFaults(kind, [&](zotest::CFaultRun& fault) {
      fault.Arm();
      SRunWith with;
      with.arrEnv = {{"ZO_FAIL_MALLOC", std::to_string(nFailAt)},
                     {"ZO_FAIL_MALLOC_REPORT", strReport},
                     {"LD_PRELOAD", ZO_FAILMALLOC_PATH}};
      SRun run = fnRun(walk.arrArgs, "", with);
      fault.Disarm();
      ASSERT_TRUE(run.nStatus == walk.nStatus || run.nStatus == 5) << "status " << run.nStatus << "\n" << run.strErr;
      if (run.nStatus != 0) {
        EXPECT_EQ(run.strErr.rfind("zoundata: ", 0), 0u) << run.strErr;
        EXPECT_EQ(run.strErr.find('\n'), run.strErr.size() - 1) << run.strErr;
        EXPECT_EQ(run.strOut, "");
      }
      const std::string strNow = zotest::ReadBytes(fnPath(walk.strFile));
      if (strNow != strBefore) {
        EXPECT_EQ(run.nStatus, walk.nStatus) << "the file changed, yet the command failed";
        if (!walk.strAfter.empty()) {
          EXPECT_EQ(strNow, walk.strAfter);
        }
        zotest::WriteBytes(fnPath(walk.strFile), strBefore);
      }
    });
    EXPECT_GE(nReached, 9) << "the allocation walk never ran";
  }
};

TEST_F(ZoundataMemoryTest, EveryAllocationFailureIsOneMessage) {
  ZO_POSIX_ONLY("an allocator preloaded into the tool (LD_PRELOAD)");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer owns malloc; a preloaded one cannot take its place";
#endif
  fnMakeStore("store.dat", "--container");
  fnMakeStore("store.ini", "--ini");
  // What a successful set leaves, made by a run without failures.
  std::filesystem::copy_file(fnPath("store.dat"), fnPath("expect.dat"));
  fnOk({"set", "expect.dat", "string", "greeting", "changed"});
  const std::vector<SWalk> arrWalks = {
      {{"set", "store.dat", "string", "greeting", "changed"}, "store.dat", zotest::ReadBytes(fnPath("expect.dat")), 0},
      {{"add", "store.ini", "string-list", "colours", "green"}, "store.ini", "", 0},
      {{"dump", "store.dat", "--json"}, "store.dat", "", 0},
      {{"check", "store.ini"}, "store.ini", "", 0},
      {{"dmp", "store.dat"}, "store.dat", "", 2},
  };
  for (const SWalk& walk : arrWalks) fnWalk(walk);
}

}  // namespace
