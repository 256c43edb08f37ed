// bench/peak_memory.cpp — how much a load of the 100,000-value store (or of
// one of another size) adds to a process's peak resident memory, against the
// data file's size.
//
//   peak_memory make <folder> [values]                 writes peakN.ini and peakN.ctr there
//   peak_memory load ini|container <folder> [values]   loads one in this process
//
// "load" reads VmRSS before anything of the store runs and VmHWM (the peak)
// after fnLoad and the first value operation, and prints one JSON object:
// the back end, the file's bytes, the two figures and their difference in
// bytes. Each back end is loaded in a process of its own, so that one
// load's peak does not hide the other's.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "BenchData.h"
#include "ProcessStatus.h"
#include "StoreFiles.h"
#include "peers/Durable.h"

using namespace zobench;

namespace {

const size_t PEAK_VALUES = 100000;  // values in the store, unless a size is given

// The files' stem: "peak" for the default size, "peak<values>" for another.
std::string FnStem(size_t nValues) { return nValues == PEAK_VALUES ? "peak" : "peak" + std::to_string(nValues); }

int FnMake(const std::string& strFolder, size_t nValues) {
  CBenchData data = FnMakeData(nValues);
  std::vector<CKeyValue> arrLayout = FnLayout(data);
  const std::string strStem = FnStem(nValues);
  if (!FnWriteDurable(FnStorePath(strFolder, strStem.c_str(), ".ini").m_strPath, FnFormatIni(data)) ||
      !FnMakeContainer(arrLayout, FnStorePath(strFolder, strStem.c_str(), ".ctr").m_strPath)) {
    fprintf(stderr, "peak_memory: cannot write the data files in %s\n", strFolder.c_str());
    return 1;
  }
  return 0;
}

int FnLoad(bool bIni, const std::string& strFolder, size_t nValues) {
  CStorePath path = FnStorePath(strFolder, FnStem(nValues).c_str(), bIni ? ".ini" : ".ctr");
  size_t nFileBytes = FnFileSize(path.m_strPath);
  // The first int's name, as FnMakeData names it, without making the data set.
  CString strFirst = FnName("cfg.int.", 0).c_str();
  long nBeforeKb = zotest::StatusKb("VmRSS");
  int nValue = 0;
  BOOL bOk;
  {
    CBenchStore store(bIni);
    store.fnLoad(path.m_strFirst, path.m_strSecond);
    bOk = store.fnGetInt(strFirst, nValue);
  }
  long nPeakKb = zotest::StatusKb("VmHWM");
  if (!bOk || nFileBytes == 0 || nBeforeKb < 0 || nPeakKb < 0) {
    fprintf(stderr, "peak_memory: the load of %s failed\n", path.m_strPath.c_str());
    return 1;
  }
  long long nAdded = (static_cast<long long>(nPeakKb) - nBeforeKb) * 1024;
  printf(
      "{\"backend\": \"%s\", \"values\": %zu, \"file_bytes\": %zu, \"rss_before_kb\": %ld, "
      "\"peak_kb\": %ld, \"added_bytes\": %lld, \"ratio\": %.2f}\n",
      bIni ? "ini" : "container", nValues, nFileBytes, nBeforeKb, nPeakKb, nAdded,
      static_cast<double>(nAdded) / static_cast<double>(nFileBytes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool bMake = argc >= 3 && strcmp(argv[1], "make") == 0;
  const bool bLoad =
      argc >= 4 && strcmp(argv[1], "load") == 0 && (strcmp(argv[2], "ini") == 0 || strcmp(argv[2], "container") == 0);
  const int nSizeArg = bMake ? 3 : 4;
  const size_t nValues = argc > nSizeArg ? strtoul(argv[nSizeArg], NULL, 10) : PEAK_VALUES;
  if (argc <= nSizeArg + 1 && nValues >= 4) {
    if (bMake) return FnMake(argv[2], nValues);
    if (bLoad) return FnLoad(strcmp(argv[2], "ini") == 0, argv[3], nValues);
  }
  fprintf(stderr, "usage: peak_memory make <folder> [values] | peak_memory load ini|container <folder> [values]\n");
  return 2;
}
