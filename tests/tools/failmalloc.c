/* tests/tools/failmalloc.c — preloaded into the zoundata program to make
 * one allocation of the process fail: the ZO_FAIL_MALLOC-th call of malloc,
 * calloc or realloc returns NULL with ENOMEM (counted from the start of the
 * process). When the process ends without reaching that call, the file
 * named by ZO_FAIL_MALLOC_REPORT gets the count of calls made, so a test
 * knows it has walked every allocation. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include "Compiler.h"

extern void* __libc_malloc(size_t nSize);
extern void* __libc_calloc(size_t nCount, size_t nSize);
extern void* __libc_realloc(void* p, size_t nSize);

static long s_nFailAt = -1; /* the call to fail; -1 until read, 0 never */
static long s_nCalls = 0;   /* calls so far */

static int fnFailThisCall(void) {
  if (s_nFailAt < 0) {
    const char* psz = getenv("ZO_FAIL_MALLOC");
    s_nFailAt = psz ? atol(psz) : 0;
  }
  return ++s_nCalls == s_nFailAt;
}

void* malloc(size_t nSize) {
  if (fnFailThisCall()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(nSize);
}

void* calloc(size_t nCount, size_t nSize) {
  if (fnFailThisCall()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(nCount, nSize);
}

void* realloc(void* p, size_t nSize) {
  if (fnFailThisCall()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(p, nSize);
}

ZO_AT_UNLOAD static void fnReport(void) {
  const char* pszReport = getenv("ZO_FAIL_MALLOC_REPORT");
  if (pszReport == NULL || s_nCalls >= s_nFailAt) return;
  s_nFailAt = 0; /* the report's own allocations must not fail */
  FILE* pFile = fopen(pszReport, "w");
  if (pFile == NULL) return;
  fprintf(pFile, "%ld\n", s_nCalls);
  fclose(pFile);
}
