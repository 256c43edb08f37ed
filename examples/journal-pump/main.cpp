// examples/journal-pump/main.cpp — a host's main loop that keeps a journal
// with a delay: it pumps the journal's timer on every turn, so that a batch
// reaches the file once the delay has passed, also while no line comes. A
// second journal beside it is never pumped: its batch waits in memory until
// a line of another hour, fnUpdateData or its destruction.
//
// Usage: journal-pump <folder>
// Writes <folder>/Npumped.ini and <folder>/Nunpumped.ini (the folder must
// exist; old files there are replaced), prints when each line reached its
// file, and exits with 0 when the pumped journal wrote its line after the
// delay, while the unpumped one had written nothing by then; 1 otherwise.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include <zoUnData/zoUnData.h>

namespace {

// The lines a journal file holds: the sum of its sections' counts.
int fnLinesIn(const std::string& strFile) {
  char achSections[4096];
  DWORD nCopied = GetPrivateProfileStringA(NULL, NULL, "", achSections, sizeof achSections, strFile.c_str());
  int nLines = 0;
  for (DWORD i = 0; i < nCopied;) {
    const std::string strSection(&achSections[i]);
    char achCount[32];
    GetPrivateProfileStringA(strSection.c_str(), "count", "0", achCount, sizeof achCount, strFile.c_str());
    nLines += atoi(achCount);
    i += static_cast<DWORD>(strSection.size()) + 1;
  }
  return nLines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: journal-pump <folder>\n");
    return 2;
  }
  const std::string strFolder = std::string(argv[1]) + "/";
  const std::string strPumped = strFolder + "Npumped.ini";
  const std::string strUnpumped = strFolder + "Nunpumped.ini";
  remove(strPumped.c_str());
  remove(strUnpumped.c_str());
  const int nDelay = 2;  // seconds

  CzoTimeBombData pumped, unpumped;
  pumped.initTimeBomb(strFolder.c_str(), "pumped.ini", nDelay);
  unpumped.initTimeBomb(strFolder.c_str(), "unpumped.ini", nDelay);
  pumped.fnAddBombString(CTime::GetCurrentTime(), "host started");
  unpumped.fnAddBombString(CTime::GetCurrentTime(), "host started");

  // The host's loop. Each turn handles the host's own work, then pumps: the
  // first pump arms the timer (the delay counts from there, in whole
  // seconds of the clock), a pump once it has run out writes the batch,
  // and the pump after that arms it again. So a line waits for the delay
  // and at most two turns of the loop more.
  const std::chrono::steady_clock::time_point timeStart = std::chrono::steady_clock::now();
  double dSeconds = 0;
  int nPumpedLines = 0, nUnpumpedLines = 0;
  while (dSeconds < nDelay + 10) {
    pumped.pumpTimeBomb(0);
    nPumpedLines = fnLinesIn(strPumped);
    nUnpumpedLines = fnLinesIn(strUnpumped);
    dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - timeStart).count();
    if (nPumpedLines > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  int nStatus = 0;
  if (nPumpedLines != 1) {
    fprintf(stderr, "journal-pump: the pumped journal wrote %d lines in %.1f s, not 1\n", nPumpedLines, dSeconds);
    nStatus = 1;
  } else if (dSeconds < nDelay - 1) {
    fprintf(stderr, "journal-pump: the pumped journal wrote its line after %.1f s, before its delay\n", dSeconds);
    nStatus = 1;
  } else {
    printf("pumped: its line reached the file %.1f s after the first pump\n", dSeconds);
  }
  if (nUnpumpedLines != 0) {
    fprintf(stderr, "journal-pump: the journal never pumped wrote %d lines by itself\n", nUnpumpedLines);
    nStatus = 1;
  }

  // Without the pump, only the flush (or the journal's end) writes.
  unpumped.fnUpdateData();
  if (fnLinesIn(strUnpumped) != 1) {
    fprintf(stderr, "journal-pump: the journal never pumped did not write its line on fnUpdateData\n");
    nStatus = 1;
  } else {
    printf("unpumped: nothing in the file until fnUpdateData wrote its line\n");
  }
  return nStatus;
}
