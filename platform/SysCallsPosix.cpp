// platform/SysCallsPosix.cpp — the wrappers of SysInternal.h over the POSIX
// system calls, each through the seam of SysCalls.cpp, and the large-buffer
// advice of AfxException.h (madvise).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdint.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include "AfxException.h"
#include "SysInternal.h"

// The names of the kinds, by kind.
const char* const g_arrSysCallNames[ZO_SYS_KINDS] = {"open",  "read", "write",  "fsync",    "fsync",  "rename", "flock",
                                                     "mkdir", "stat", "unlink", "readlink", "fchmod", "opendir"};

// Goes to zoSysEnter directly instead of through zoSysCall, so a failure, injected or real, leaves
// the thread's failure record as it was: the caller learns of it from NULL and errno alone.
DIR* zoSysOpendir(const char* pszPath) {
  const int nFault = zoSysEnter(ZO_SYS_OPENDIR, pszPath);
  if (nFault != 0) {
    errno = nFault;
    return NULL;
  }
  return opendir(pszPath);
}

int zoSysOpen(const char* pszPath, int nFlags, mode_t nMode) {
  // O_CLOEXEC is added whatever the caller passes, so a program started by exec does not inherit
  // the descriptor.
  return zoSysCall<int>(ZO_SYS_OPEN, pszPath, [&] { return open(pszPath, nFlags | O_CLOEXEC, nMode); });
}

// May return fewer bytes than nCount, and 0 at the end of the file; the caller has to loop.
ssize_t zoSysRead(int fd, void* pBuf, size_t nCount) {
  return zoSysCall<ssize_t>(ZO_SYS_READ, NULL, [&] { return read(fd, pBuf, nCount); });
}

ssize_t zoSysWrite(int fd, const void* pBuf, size_t nCount) {
  return zoSysCall<ssize_t>(ZO_SYS_WRITE, NULL, [&] { return write(fd, pBuf, nCount); });
}

int zoSysFsync(int fd) {
  return zoSysCall<int>(ZO_SYS_FSYNC, NULL, [&] { return fsync(fd); });
}

// The same call as zoSysFsync under a kind of its own, so a fault can hit the folder's sync and
// spare the file's.
int zoSysDirSync(int fd) {
  return zoSysCall<int>(ZO_SYS_DIRSYNC, NULL, [&] { return fsync(fd); });
}

// The seam is given the new name only; a hook never sees pszOld.
int zoSysRename(const char* pszOld, const char* pszNew) {
  return zoSysCall<int>(ZO_SYS_RENAME, pszNew, [&] { return rename(pszOld, pszNew); });
}

int zoSysFlock(int fd, int nOperation) {
  return zoSysCall<int>(ZO_SYS_LOCK, NULL, [&] { return flock(fd, nOperation); });
}

int zoSysMkdir(const char* pszPath, mode_t nMode) {
  return zoSysCall<int>(ZO_SYS_MKDIR, pszPath, [&] { return mkdir(pszPath, nMode); });
}

int zoSysStat(const char* pszPath, struct stat* pStat) {
  return zoSysCall<int>(ZO_SYS_STAT, pszPath, [&] { return stat(pszPath, pStat); });
}

// Shares its kind with stat and lstat, so an armed fault counts down over all three.
int zoSysFstat(int fd, struct stat* pStat) {
  return zoSysCall<int>(ZO_SYS_STAT, NULL, [&] { return fstat(fd, pStat); });
}

int zoSysLstat(const char* pszPath, struct stat* pStat) {
  return zoSysCall<int>(ZO_SYS_STAT, pszPath, [&] { return lstat(pszPath, pStat); });
}

int zoSysUnlink(const char* pszPath) {
  return zoSysCall<int>(ZO_SYS_UNLINK, pszPath, [&] { return unlink(pszPath); });
}

// readlink adds no terminating zero and cuts a long target silently: a result equal to nSize may
// be incomplete.
ssize_t zoSysReadlink(const char* pszPath, char* pBuf, size_t nSize) {
  return zoSysCall<ssize_t>(ZO_SYS_READLINK, pszPath, [&] { return readlink(pszPath, pBuf, nSize); });
}

int zoSysFchmod(int fd, mode_t nMode) {
  return zoSysCall<int>(ZO_SYS_FCHMOD, NULL, [&] { return fchmod(fd, nMode); });
}

// Does not pass the seam, so closes are neither counted nor failed; a negative fd, as a failed
// open returns, is ignored.
void zoSysClose(int fd) {
  if (fd >= 0) close(fd);
}

void zoAdviseLarge(void* p, size_t nSize) {
#ifdef MADV_HUGEPAGE
  if (p == NULL || nSize < ZO_LARGE_BUFFER) return;
  // Only whole huge pages inside the buffer: the advice covers no byte of
  // another block.
  const uintptr_t nHuge = 2u << 20;
  // The start is rounded up and the end down: p = 0x300000 with 0x500000 bytes gives 0x400000 to
  // 0x800000, two huge pages.
  const uintptr_t nBegin = (reinterpret_cast<uintptr_t>(p) + nHuge - 1) & ~(nHuge - 1);
  const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(p) + nSize) & ~(nHuge - 1);
  // A buffer holding no whole huge page can put nEnd below nBegin, and the unsigned length would
  // wrap. The result is ignored, as the memory works without the advice.
  if (nEnd > nBegin) madvise(reinterpret_cast<void*>(nBegin), nEnd - nBegin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)nSize;
#endif
}
