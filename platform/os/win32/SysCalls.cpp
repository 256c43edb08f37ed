// platform/os/win32/SysCalls.cpp — the wrappers of SysWin32.h over the Win32
// calls and the run-time's _mkdir, each through the seam of SysSeam.cpp;
// and what else the platform asks of the system: local time, random bytes,
// the process id, a record per thread.
#define _CRT_RAND_S  // rand_s, the system's random source
#include <direct.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "Direct.h"
#include "SysWin32.h"

#ifdef _mkdir
#error "zoMkdir calls the run-time's _mkdir, not itself"
#endif

// The names of the kinds, by kind: the Win32 call each stands for (the
// kinds Windows has no call for keep their POSIX names).
const char* const g_arrSysCallNames[ZO_SYS_KINDS] = {"CreateFileA",         "ReadFile", "WriteFile",
                                                     "FlushFileBuffers",    "fsync",    "MoveFileExA",
                                                     "WaitForSingleObject", "_mkdir",   "GetFileAttributesExA",
                                                     "DeleteFileA",         "readlink", "fchmod",
                                                     "FindFirstFileA"};

int zoErrnoOfWin32(DWORD dwError) {
  switch (dwError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_LOCK_VIOLATION:
    case ERROR_TIMEOUT:
      return EWOULDBLOCK;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

namespace {

// How long a replace is tried again while the file it replaces is open.
const ULONGLONG kMoveRetryMs = 2000;

// The result of a Win32 call that failed, with errno set from its error.
template <class T>
T sfnWin32Failed(T nFailed) {
  errno = zoErrnoOfWin32(GetLastError());
  return nFailed;
}

}  // namespace

HANDLE zoSysCreateFile(const char* pszPath, DWORD dwAccess, DWORD dwDisposition, DWORD dwFlags) {
  HANDLE h = INVALID_HANDLE_VALUE;
  zoSysCall<int>(ZO_SYS_OPEN, pszPath, [&] {
    h = CreateFileA(pszPath, dwAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, dwDisposition,
                    dwFlags, NULL);
    return h != INVALID_HANDLE_VALUE ? 0 : sfnWin32Failed(-1);
  });
  return h;
}

long zoSysReadFile(HANDLE h, void* pBuf, DWORD nCount) {
  return zoSysCall<long>(ZO_SYS_READ, NULL, [&] {
    DWORD nDone = 0;
    return ReadFile(h, pBuf, nCount, &nDone, NULL) ? static_cast<long>(nDone) : sfnWin32Failed(-1L);
  });
}

long zoSysWriteFile(HANDLE h, const void* pBuf, DWORD nCount) {
  return zoSysCall<long>(ZO_SYS_WRITE, NULL, [&] {
    DWORD nDone = 0;
    return WriteFile(h, pBuf, nCount, &nDone, NULL) ? static_cast<long>(nDone) : sfnWin32Failed(-1L);
  });
}

BOOL zoSysFlushFile(HANDLE h) {
  return zoSysCall<int>(ZO_SYS_FSYNC, NULL, [&] { return FlushFileBuffers(h) ? 0 : sfnWin32Failed(-1); }) == 0;
}

BOOL zoSysFileSize(HANDLE h, int64_t* pnSize) {
  return zoSysCall<int>(ZO_SYS_STAT, NULL, [&] {
           LARGE_INTEGER li;
           if (!GetFileSizeEx(h, &li)) return sfnWin32Failed(-1);
           *pnSize = li.QuadPart;
           return 0;
         }) == 0;
}

BOOL zoSysFileAttributes(const char* pszPath, WIN32_FILE_ATTRIBUTE_DATA* pData) {
  return zoSysCall<int>(ZO_SYS_STAT, pszPath, [&] {
           return GetFileAttributesExA(pszPath, GetFileExInfoStandard, pData) ? 0 : sfnWin32Failed(-1);
         }) == 0;
}

BOOL zoSysMoveFile(const char* pszOld, const char* pszNew) {
  return zoSysCall<int>(ZO_SYS_RENAME, pszNew, [&] {
           // A reader that has the old file open (for the moment of its read)
           // bars the replace: tried again every 10 ms, for 2 s at most.
           const ULONGLONG nStart = GetTickCount64();
           for (;;) {
             if (MoveFileExA(pszOld, pszNew, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
             const DWORD dwError = GetLastError();
             if ((dwError != ERROR_SHARING_VIOLATION && dwError != ERROR_ACCESS_DENIED) ||
                 GetTickCount64() - nStart >= kMoveRetryMs) {
               errno = zoErrnoOfWin32(dwError);
               return -1;
             }
             Sleep(10);
           }
         }) == 0;
}

BOOL zoSysDeleteFile(const char* pszPath) {
  return zoSysCall<int>(ZO_SYS_UNLINK, pszPath, [&] { return DeleteFileA(pszPath) ? 0 : sfnWin32Failed(-1); }) == 0;
}

HANDLE zoSysFindFirstFile(const char* pszPattern, WIN32_FIND_DATAA* pData) {
  // As opendir(3) on POSIX: a failure is not recorded (the sweep it serves
  // ignores its failures, and most folders hold no name it looks for).
  const int nFault = zoSysEnter(ZO_SYS_OPENDIR, pszPattern);
  if (nFault != 0) {
    errno = nFault;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = FindFirstFileA(pszPattern, pData);
  return h != INVALID_HANDLE_VALUE ? h : sfnWin32Failed(INVALID_HANDLE_VALUE);
}

BOOL zoSysWaitLock(HANDLE hMutex, DWORD dwWaitMs) {
  return zoSysCall<int>(ZO_SYS_LOCK, NULL, [&] {
           switch (WaitForSingleObject(hMutex, dwWaitMs)) {
             case WAIT_OBJECT_0:
             case WAIT_ABANDONED:  // its holder ended without releasing it
               return 0;
             case WAIT_TIMEOUT:
               errno = EWOULDBLOCK;
               return -1;
             default:
               return sfnWin32Failed(-1);
           }
         }) == 0;
}

void zoSysCloseHandle(HANDLE h) {
  if (h != NULL && h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

int zoMkdir(const char* pszDirName) {
  return zoSysCall<int>(ZO_SYS_MKDIR, pszDirName, [&] { return _mkdir(pszDirName); });
}

// Large pages on Windows need a privilege a host rarely holds, and a
// buffer must be allocated as such from the start: nothing to advise.
void zoAdviseLarge(void*, size_t) {}

struct tm* zoSysLocalTime(__time64_t t, struct tm* ptm) {
  return _localtime64_s(ptm, &t) == 0 ? ptm : NULL;  // the run-time's thread-safe form
}

size_t zoSysRandom(void* p, size_t n) {
  size_t nGot = 0;
  unsigned int nWord;
  while (nGot < n && rand_s(&nWord) == 0) {
    size_t nTake = n - nGot < sizeof nWord ? n - nGot : sizeof nWord;
    memcpy(static_cast<unsigned char*>(p) + nGot, &nWord, nTake);
    nGot += nTake;
  }
  return nGot;
}

long zoSysProcessId() { return static_cast<long>(GetCurrentProcessId()); }

namespace {

// The fiber-local slot of the threads' records, with free() as the callback
// that releases a record when its thread ends.
void NTAPI sfnFreeRecord(void* p) { free(p); }

DWORD sfnRecordSlot() {
  static const DWORD s_dwSlot = FlsAlloc(sfnFreeRecord);
  return s_dwSlot;
}

}  // namespace

void* zoSysThreadRecord(size_t nSize) {
  const DWORD dwSlot = sfnRecordSlot();
  if (dwSlot == FLS_OUT_OF_INDEXES) return NULL;
  void* p = FlsGetValue(dwSlot);
  if (p != NULL) return p;
  p = calloc(1, nSize);
  if (p == NULL) return NULL;
  if (!FlsSetValue(dwSlot, p)) {
    free(p);
    return NULL;
  }
  return p;
}
