// platform/os/posix/SysCalls.cpp — the wrappers of SysPosix.h over the POSIX
// system calls, each through the seam of SysSeam.cpp; the large-buffer
// advice (madvise); and what else the platform asks of the system: local
// time, random bytes, the process id, a record per thread.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include "SysPosix.h"

// The names of the kinds, by kind.
const char* const g_arrSysCallNames[ZO_SYS_KINDS] = {"open",  "read", "write",  "fsync",    "fsync",  "rename", "flock",
                                                     "mkdir", "stat", "unlink", "readlink", "fchmod", "opendir"};

// This goes to zoSysEnter directly because zoSysCall reports failure as -1, where a DIR* needs
// NULL. It also means that an interrupted opendir is not tried again.
DIR* zoSysOpendir(const char* pszPath) {
  const int nFault = zoSysEnter(ZO_SYS_OPENDIR, pszPath);
  if (nFault != 0) {
    errno = nFault;
    return NULL;
  }
  return opendir(pszPath);
}

int zoSysOpen(const char* pszPath, int nFlags, mode_t nMode) {
  // O_CLOEXEC is added to whatever the caller asks for, so that no descriptor stays open in a
  // program the process later execs.
  return zoSysCall<int>(ZO_SYS_OPEN, pszPath, [&] { return open(pszPath, nFlags | O_CLOEXEC, nMode); });
}

ssize_t zoSysRead(int fd, void* pBuf, size_t nCount) {
  // A short count, or 0 at the end of the file, is returned as it is; a caller that needs all
  // nCount bytes has to loop.
  return zoSysCall<ssize_t>(ZO_SYS_READ, NULL, [&] { return read(fd, pBuf, nCount); });
}

ssize_t zoSysWrite(int fd, const void* pBuf, size_t nCount) {
  return zoSysCall<ssize_t>(ZO_SYS_WRITE, NULL, [&] { return write(fd, pBuf, nCount); });
}

int zoSysFsync(int fd) {
  return zoSysCall<int>(ZO_SYS_FSYNC, NULL, [&] { return fsync(fd); });
}

int zoSysDirSync(int fd) {
  // The same call as zoSysFsync under its own kind, so a fault can be armed for the folder's sync
  // while the file's still succeeds.
  return zoSysCall<int>(ZO_SYS_DIRSYNC, NULL, [&] { return fsync(fd); });
}

int zoSysRename(const char* pszOld, const char* pszNew) {
  // A failure is recorded on pszNew as well, even when pszOld is the path at fault.
  return zoSysCall<int>(ZO_SYS_RENAME, pszNew, [&] { return rename(pszOld, pszNew); });
}

int zoSysFlock(int fd, int nOperation) {
  // With LOCK_NB, a lock held elsewhere counts as a failed call (EWOULDBLOCK) and is recorded as
  // one.
  return zoSysCall<int>(ZO_SYS_LOCK, NULL, [&] { return flock(fd, nOperation); });
}

int zoSysMkdir(const char* pszPath, mode_t nMode) {
  return zoSysCall<int>(ZO_SYS_MKDIR, pszPath, [&] { return mkdir(pszPath, nMode); });
}

int zoSysStat(const char* pszPath, struct stat* pStat) {
  return zoSysCall<int>(ZO_SYS_STAT, pszPath, [&] { return stat(pszPath, pStat); });
}

int zoSysFstat(int fd, struct stat* pStat) {
  return zoSysCall<int>(ZO_SYS_STAT, NULL, [&] { return fstat(fd, pStat); });
}

int zoSysLstat(const char* pszPath, struct stat* pStat) {
  return zoSysCall<int>(ZO_SYS_STAT, pszPath, [&] { return lstat(pszPath, pStat); });
}

int zoSysUnlink(const char* pszPath) {
  return zoSysCall<int>(ZO_SYS_UNLINK, pszPath, [&] { return unlink(pszPath); });
}

ssize_t zoSysReadlink(const char* pszPath, char* pBuf, size_t nSize) {
  // readlink adds no '\0': the result is the byte count, and one equal to nSize may mean a cut
  // target.
  return zoSysCall<ssize_t>(ZO_SYS_READLINK, pszPath, [&] { return readlink(pszPath, pBuf, nSize); });
}

int zoSysFchmod(int fd, mode_t nMode) {
  return zoSysCall<int>(ZO_SYS_FCHMOD, NULL, [&] { return fchmod(fd, nMode); });
}

void zoSysClose(int fd) {
  if (fd >= 0) close(fd);
}

void zoAdviseLarge(void* p, size_t nSize) {
#ifdef MADV_HUGEPAGE
  if (p == NULL || nSize < ZO_LARGE_BUFFER) return;
  // Only whole huge pages inside the buffer: the advice covers no byte of
  // another block.
  const uintptr_t nHuge = 2u << 20;
  // The start is rounded up and the end down: 8 MiB at address 3 MiB span 3 to 11, so 4 to 10 MiB
  // are advised.
  const uintptr_t nBegin = (reinterpret_cast<uintptr_t>(p) + nHuge - 1) & ~(nHuge - 1);
  const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(p) + nSize) & ~(nHuge - 1);
  if (nEnd > nBegin) madvise(reinterpret_cast<void*>(nBegin), nEnd - nBegin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)nSize;
#endif
}

struct tm* zoSysLocalTime(__time64_t t, struct tm* ptm) {
  time_t tSys = static_cast<time_t>(t);
  // Where time_t has 32 bits, a t of 2147483648 would wrap to a negative time; the comparison back
  // turns that into NULL instead of a wrong date.
  if (static_cast<__time64_t>(tSys) != t) return NULL;
  return localtime_r(&tSys, ptm);
}

size_t zoSysRandom(void* p, size_t n) {
  size_t nGot = 0;
  while (nGot < n) {
    // getrandom may give fewer bytes than asked, hence the loop. GRND_NONBLOCK makes an unready
    // pool fail with EAGAIN, which ends the loop with a short count; only EINTR tries again.
    ssize_t nRead = getrandom(static_cast<unsigned char*>(p) + nGot, n - nGot, GRND_NONBLOCK);
    if (nRead > 0) {
      nGot += static_cast<size_t>(nRead);
    } else if (nRead < 0 && errno != EINTR) {
      break;
    }
  }
  return nGot;
}

long zoSysProcessId() { return static_cast<long>(getpid()); }

namespace {

// The key of the threads' records, with free() as its destructor.
pthread_once_t g_onceRecordKey = PTHREAD_ONCE_INIT;
pthread_key_t g_keyRecord;
bool g_bRecordKey = false;

// Runs once per process, so a failure to create the key lasts: every later zoSysThreadRecord
// returns NULL.
void sfnMakeRecordKey() { g_bRecordKey = pthread_key_create(&g_keyRecord, free) == 0; }

}  // namespace

void* zoSysThreadRecord(size_t nSize) {
  pthread_once(&g_onceRecordKey, sfnMakeRecordKey);
  if (!g_bRecordKey) return NULL;
  void* p = pthread_getspecific(g_keyRecord);
  if (p != NULL) return p;
  p = calloc(1, nSize);
  if (p == NULL) return NULL;
  // A record that could not be stored would be neither found by the next call nor freed at the
  // thread's end, so it is given up here.
  if (pthread_setspecific(g_keyRecord, p) != 0) {
    free(p);
    return NULL;
  }
  return p;
}
