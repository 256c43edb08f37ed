// bench/hostile_load.cpp — how long a crafted data file takes to load, and
// how much memory the load adds, against a genuine store of the same size.
//
//   hostile_load <folder> [megabytes...]     (default: 1 10)
//
// For each size it writes every crafted shape of tests/support/HostileFiles.h
// and a genuine store in each back end (the benchmarks' data set, as many
// values as make that size) into the folder, then loads each in a child
// process of its own: the child resets its peak resident size, loads the
// file (fnLoad and the first value operation) and reports the seconds, the
// result and the resident memory the load added. One line of JSON per file,
// then a table: each load's time against the genuine store's of its back end
// and size, and its added memory against its file's size.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "BenchData.h"
#include "HostileFiles.h"
#include "ProcessStatus.h"
#include "StoreFiles.h"
#include "peers/Durable.h"

using namespace zobench;

namespace {

double FnNow() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// What one load gave.
struct CLoadFigures {
  bool m_bOk = false;      // the child ran to the end
  int m_nResult = -1;      // the first value operation's result (1 loaded, 0 refused)
  double m_dSeconds = 0;   // the load's time
  long long m_nAdded = 0;  // resident bytes the load added at its peak
};

// Loads the store at path in this process, which does nothing else: resets
// the peak resident size, runs fnLoad and the first value operation (a read
// of a name no shape holds, then a set that tells a loaded store from a
// refused load) and writes the figures to fd.
int FnLoadHere(bool bIni, const char* pszFirst, const char* pszSecond, int fd) {
  // The peak so far is forgotten: VmHWM restarts from the resident size now.
  FILE* pClear = fopen("/proc/self/clear_refs", "w");
  if (pClear != NULL) {
    fputs("5", pClear);
    fclose(pClear);
  }
  CLoadFigures mine;
  const long nBeforeKb = zotest::StatusKb("VmRSS");
  const double dStart = FnNow();
  {
    CBenchStore store(bIni);
    store.fnLoad(pszFirst, pszSecond);
    int nValue = 0;
    mine.m_nResult = store.fnGetInt("no such value", nValue) ? 1 : 0;
    if (mine.m_nResult == 0) mine.m_nResult = store.fnSetInt("probe", 1);
  }
  mine.m_dSeconds = FnNow() - dStart;
  mine.m_nAdded = (static_cast<long long>(zotest::StatusKb("VmHWM")) - nBeforeKb) * 1024;
  mine.m_bOk = true;
  return write(fd, &mine, sizeof mine) == static_cast<ssize_t>(sizeof mine) ? 0 : 1;
}

// Loads the store at path in a fresh process (this program again), whose
// heap holds nothing of the files made here.
CLoadFigures FnLoadInChild(bool bIni, const CStorePath& path) {
  int afd[2];
  CLoadFigures figures;
  if (pipe(afd) != 0) return figures;
  fflush(NULL);
  pid_t pid = fork();
  if (pid == 0) {
    close(afd[0]);
    const std::string strFd = std::to_string(afd[1]);
    execl("/proc/self/exe", "hostile_load", "--load", bIni ? "ini" : "container", static_cast<LPCTSTR>(path.m_strFirst),
          static_cast<LPCTSTR>(path.m_strSecond), strFd.c_str(), static_cast<char*>(NULL));
    _exit(127);
  }
  close(afd[1]);
  if (pid > 0) {
    if (read(afd[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures)) figures.m_bOk = false;
    waitpid(pid, NULL, 0);
  }
  close(afd[0]);
  return figures;
}

// A genuine store of about nBytes in the back end, written where path says.
bool FnWriteGenuine(bool bIni, size_t nBytes, const CStorePath& path) {
  // The size per value of a small data set scales to the size asked for.
  const size_t nProbe = 2000;
  CBenchData probe = FnMakeData(nProbe);
  const size_t nProbeBytes = FnFormatIni(probe).size();
  const size_t nValues = nBytes * nProbe / nProbeBytes + 1;
  CBenchData data = FnMakeData(nValues);
  if (bIni) return FnWriteDurable(path.m_strPath, FnFormatIni(data));
  return FnMakeContainer(FnLayout(data), path.m_strPath);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "--load") == 0)
    return FnLoadHere(strcmp(argv[2], "ini") == 0, argv[3], argv[4], atoi(argv[5]));
  if (argc < 2) {
    fprintf(stderr, "usage: hostile_load <folder> [megabytes...]\n");
    return 2;
  }
  const std::string strFolder = argv[1];
  std::vector<size_t> arrSizes;
  for (int i = 2; i < argc; i++) arrSizes.push_back(static_cast<size_t>(atol(argv[i])) << 20);
  if (arrSizes.empty()) arrSizes = {size_t(1) << 20, size_t(10) << 20};

  std::string strTable =
      "| shape | back end | file bytes | loads | seconds | x genuine | added MB | x file |\n"
      "|---|---|---|---|---|---|---|---|\n";
  for (size_t nBytes : arrSizes) {
    double adGenuine[2] = {0, 0};  // by back end: INI, container
    for (int nIni = 1; nIni >= 0; nIni--) {
      CStorePath path = FnStorePath(strFolder, "genuine", nIni ? ".ini" : ".ctr");
      if (!FnWriteGenuine(nIni != 0, nBytes, path)) {
        fprintf(stderr, "hostile_load: cannot write %s\n", path.m_strPath.c_str());
        return 1;
      }
      CLoadFigures figures = FnLoadInChild(nIni != 0, path);
      adGenuine[nIni] = figures.m_dSeconds;
      const size_t nFile = FnFileSize(path.m_strPath);
      printf(
          "{\"shape\": \"genuine store\", \"backend\": \"%s\", \"file_bytes\": %zu, \"result\": %d, "
          "\"seconds\": %.4f, \"added_bytes\": %lld}\n",
          nIni ? "ini" : "container", nFile, figures.m_nResult, figures.m_dSeconds, figures.m_nAdded);
      char sz[512];
      snprintf(sz, sizeof sz, "| genuine store | %s | %zu | %s | %.3f | 1.0 | %.1f | %.1f |\n",
               nIni ? "INI" : "container", nFile, figures.m_nResult == 1 ? "yes" : "no", figures.m_dSeconds,
               static_cast<double>(figures.m_nAdded) / 1e6,
               static_cast<double>(figures.m_nAdded) / static_cast<double>(nFile));
      strTable += sz;
      unlink(path.m_strPath.c_str());
    }
    for (const zotest::SHostileFile& file : zotest::HostileShapes(nBytes)) {
      CStorePath path = FnStorePath(strFolder, "crafted", file.bIni ? ".ini" : ".ctr");
      if (!FnWriteDurable(path.m_strPath, file.strBytes)) return 1;
      CLoadFigures figures = FnLoadInChild(file.bIni, path);
      const double dGenuine = adGenuine[file.bIni ? 1 : 0];
      printf(
          "{\"shape\": \"%s\", \"backend\": \"%s\", \"file_bytes\": %zu, \"result\": %d, \"seconds\": %.4f, "
          "\"added_bytes\": %lld}\n",
          file.strShape.c_str(), file.bIni ? "ini" : "container", file.strBytes.size(), figures.m_nResult,
          figures.m_dSeconds, figures.m_nAdded);
      fflush(stdout);
      char sz[512];
      snprintf(sz, sizeof sz, "| %s | %s | %zu | %s | %.3f | %.2f | %.1f | %.1f |\n", file.strShape.c_str(),
               file.bIni ? "INI" : "container", file.strBytes.size(),
               !figures.m_bOk           ? "crashed"
               : figures.m_nResult == 1 ? "yes"
                                        : "refused",
               figures.m_dSeconds, dGenuine > 0 ? figures.m_dSeconds / dGenuine : 0.0,
               static_cast<double>(figures.m_nAdded) / 1e6,
               static_cast<double>(figures.m_nAdded) / static_cast<double>(file.strBytes.size()));
      strTable += sz;
      unlink(path.m_strPath.c_str());
    }
  }
  printf("\n%s", strTable.c_str());
  return 0;
}
