// tests/support/ProcessStatus.h — the calling process's own figures from
// /proc/self/status (its resident size, its peak), for the checks and the
// measurements of how much memory a load adds.
#ifndef ZOUNDATA_TESTS_SUPPORT_PROCESSSTATUS_H_
#define ZOUNDATA_TESTS_SUPPORT_PROCESSSTATUS_H_

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace zotest {

// A field of /proc/self/status ("VmRSS", "VmHWM", ...) in KiB, or -1.
inline long StatusKb(const char* pszField) {
  FILE* pFile = fopen("/proc/self/status", "r");
  if (pFile == nullptr) return -1;
  char sz[256];
  long n = -1;
  const size_t nField = strlen(pszField);
  while (fgets(sz, sizeof sz, pFile) != nullptr)
    if (strncmp(sz, pszField, nField) == 0 && sz[nField] == ':') n = atol(sz + nField + 1);
  fclose(pFile);
  return n;
}

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_PROCESSSTATUS_H_
