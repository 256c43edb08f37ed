// tests/support/Process.h — runs a program as a child process without a
// shell: an argument vector, a working folder, extra environment variables,
// a standard input fed by the caller, standard output and error captured
// (or sent to the null device, a file, or closed), and a time limit after
// which the child is killed. POSIX spawns it with posix_spawnp, Windows with
// CreateProcessA and a command line quoted by the C run-time's rules, so
// each argument arrives as it was given.
//
// The exit status is the program's own, or 128 + the signal that ended it
// on POSIX (as a shell reports it). A child killed at its time limit, or by
// Kill(), ends with 137 (128 + SIGKILL) on both, and TimedOut() says which.
#ifndef ZOUNDATA_TESTS_SUPPORT_PROCESS_H_
#define ZOUNDATA_TESTS_SUPPORT_PROCESS_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zotest {

// Where one of the child's standard streams goes.
enum class EStream {
  Capture,  // a pipe, read into the result
  Null,     // the null device
  File,     // a file named by the launch (strOutFile, strErrFile), opened for writing (made or emptied)
  Closed,   // not open in the child at all
  Inherit,  // the caller's own
};

// How to start the child.
struct SLaunch {
  std::vector<std::string> arrArgs;                         // the program (a path, or a name looked up on PATH) first
  std::string strDir;                                       // its working folder ("": the caller's)
  std::vector<std::pair<std::string, std::string>> arrEnv;  // set in its environment, over the caller's
  EStream eOut = EStream::Capture;
  std::string strOutFile;  // with EStream::File
  EStream eErr = EStream::Capture;
  std::string strErrFile;  // with EStream::File
};

// What a finished child gave.
struct SProcessResult {
  int nStatus = -1;        // exit status (see above); -1 when it could not be started
  std::string strOut;      // standard output, when captured
  std::string strErr;      // standard error, when captured; why, when it could not be started
  bool bTimedOut = false;  // killed at its time limit
};

// One child process, with a pipe to its standard input. Destroying it
// kills a child still running and waits for it.
class CProcess {
 public:
  CProcess();
  ~CProcess();
  CProcess(const CProcess&) = delete;
  CProcess& operator=(const CProcess&) = delete;

  // Starts the child; false (with the reason in the result's strErr) when
  // it could not be.
  bool Start(const SLaunch& launch);
  // Writes to its standard input; false once it no longer reads.
  bool Write(const std::string& str);
  // Closes its standard input (it reads end of file).
  void CloseInput();
  // Ends it at once.
  void Kill();
  // Waits for it to end, at most nLimitMs milliseconds (0: no limit), kills
  // it past that, and gives what it left. Its standard input stays open
  // until CloseInput() (or the object goes).
  SProcessResult Wait(int nLimitMs = 0);
  // The system's id of the child (to send it a signal on POSIX), or -1.
  long Id() const;

 private:
  struct SState;
  std::unique_ptr<SState> m_p;
};

// Runs the child to its end with this standard input, at most nLimitMs
// milliseconds (0: no limit).
SProcessResult RunProcess(const SLaunch& launch, const std::string& strInput = "", int nLimitMs = 0);

// The command line CreateProcess hands a Windows program so that its C
// run-time splits it back into exactly these arguments.
std::string WindowsCommandLine(const std::vector<std::string>& arrArgs);

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_PROCESS_H_
