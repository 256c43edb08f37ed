// platform/file/FileInternal.h — the pieces under CFileTransaction (not
// installed) that are the same on every platform:
// - FileTransaction.cpp: the transaction's life, its failure records, and
//   the transactions of one thread that share a lock;
// - FileRead.cpp: a file read whole into a buffer of its exact size;
// and what each platform's pieces (posix/, win32/) offer one another, whose
// own declarations are in that platform's FileImpl.h: the transaction's
// lock, the open, the commit and the sweep of stale temporary files.
// Each system call goes through the seam of SysCalls.h. Functions that
// allocate throw std::bad_alloc; the transaction turns it into its result.
#ifndef ZOUNDATA_PLATFORM_FILE_FILEINTERNAL_H_
#define ZOUNDATA_PLATFORM_FILE_FILEINTERNAL_H_

#include <string.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileService.h"
#include "SysCalls.h"

// --- Results and paths ------------------------------------------------------

// The result that stands for errno after a failed open, stat or create.
int zoFileErrnoResult(int nErrno);

// Keeps why an operation of a transaction on pszTarget failed (nResult
// other than ZO_FILE_OK) in *pFailure (NULL: nowhere) and as the calling
// thread's report (zoGetLastFileFailure); clears them on success. Returns
// nResult.
int zoFileReport(int nResult, CSysFailure* pFailure, const char* pszTarget);
// What zoGetLastFileFailure and CFileTransaction::GetLastFailure tell of the
// record *pFailure (NULL: none could be had).
BOOL zoFileFailureGet(const CSysFailure* pFailure, const char** ppszCall, int* pnErrno, const char** ppszPath);
// The folder part of a POSIX path ("." when it has none), and its last
// component.
std::string zoFolderOf(const std::string& strPath);
std::string zoNameOf(const std::string& strPath);
// TRUE when the path strPath (as the system names it, not empty) ends in a
// separator, so that it can only name a folder.
bool zoNamesFolder(const std::string& strPath);

// --- Whole-file read --------------------------------------------------------

// A file's bytes, in a buffer of exactly the size the file had when read.
struct CFileBytes {
  std::unique_ptr<char[]> m_pData;  // the bytes; NULL when there are none
  size_t m_nSize = 0;               // count of bytes held

  const char* fnData() const { return m_pData ? m_pData.get() : ""; }
  void fnAssign(const char* p, size_t n) {
    std::unique_ptr<char[]> pNew(n > 0 ? new char[n] : NULL);
    if (n > 0) memcpy(pNew.get(), p, n);
    m_pData.swap(pNew);
    m_nSize = n;
  }
  void fnSwap(CFileBytes& other) {
    m_pData.swap(other.m_pData);
    std::swap(m_nSize, other.m_nSize);
  }
  void fnClear() {
    m_pData.reset();
    m_nSize = 0;
  }
};

// zoReadFile found no file: the caller decides what that means.
const int ZO_FILE_ABSENT = 1;
// Reads the file at pszPath (as the system names it) whole into *pData,
// without a lock: ZO_FILE_OK, ZO_FILE_ABSENT when there is none, or a
// failure result (ZO_FILE_ISDIR for a folder), noted in the seam. With
// ZO_FILE_OK, *pStamp (when not NULL) gets the stamp of what was read,
// taken from the same descriptor (invalid where the system gives none).
int zoReadFile(const char* pszPath, CFileBytes* pData, CFileStamp* pStamp = NULL);
// Reads everything that pfnRead gives into *pData: nHint bytes (the size
// the file had) into a buffer of that size, not zero-filled, then on until
// the end, should the file have grown. pfnRead(pContext, p, n) returns the
// bytes read, 0 at the end, <0 on failure. ZO_FILE_OK or ZO_FILE_IO.
int zoReadAllFrom(size_t nHint, CFileBytes* pData, long (*pfnRead)(void* pContext, char* p, size_t n), void* pContext);
// zoReadAllFrom after the nHead bytes at pHead, which the read has given
// already: they begin *pData.
int zoReadRestFrom(const char* pHead, size_t nHead, size_t nHint, CFileBytes* pData,
                   long (*pfnRead)(void* pContext, char* p, size_t n), void* pContext);
// Reads what pfnRead gives and compares it with the nKept bytes at pKept:
// 1 when they are the same (*pData empty), 0 when not (*pData then holds
// every byte read, as zoReadAllFrom gives them), or ZO_FILE_IO.
int zoReadSameAs(const char* pKept, size_t nKept, size_t nHint, CFileBytes* pData,
                 long (*pfnRead)(void* pContext, char* p, size_t n), void* pContext);

// --- Temporary files ----------------------------------------------------------

// The process id in a temporary file's name ".<name>.<pid>.<serial>.tmp"
// (the form every commit gives its temporary file), or 0 when pszName is
// no temporary file's.
long zoTempOwner(const char* pszName);
// Removes the temporary files that writers no longer running left in the
// folder of strTarget (any target's): those whose writer's process is gone
// and whose lock is free, and name locks no one holds (Windows, which has
// neither lock: those whose writer's process is gone and that no one holds
// open). Ignores every failure; never throws.
void zoSweepStaleTemps(const std::string& strTarget);

// --- The transaction's state ---------------------------------------------------

// What a transaction holds on every platform; each platform's FileImpl.h
// adds its lock to it (CFileTransaction::Impl).
struct CFileState {
  std::string m_strTarget;    // path of the file (POSIX: translated, symbolic links resolved)
  CFileBytes m_data;          // the file's bytes as read (or last committed)
  bool m_bLocked = false;     // Open() succeeded and the lock is held
  bool m_bExisted = false;    // the file existed when read (or has been committed)
  unsigned m_nMode = 0;       // the file's permission bits when it existed (POSIX)
  CFileStamp m_stamp;         // the stamp of the bytes read or last committed (invalid: none)
  bool m_bUnchanged = false;  // OpenIfChanged found the file as stamped: m_data is empty
  // What OpenIfChanged compares the file with, for the length of that open.
  const CFileStamp* m_pCheck = NULL;  // the stamp, or NULL for a plain Open
  const char* m_pKept = NULL;         // the bytes the caller kept of the file: compared with a racy stamp's file,
                                      // and while m_bUnchanged the old bytes a failed commit puts back
  size_t m_nKept = 0;
  // Why the last Open, ReadOnly or Commit failed (m_nKind ZO_SYS_NONE: it
  // did not).
  CSysFailure m_failure = {ZO_SYS_NONE, 0, {0}};
  CFileTransaction* m_pHost = NULL;  // the transaction of this thread this one runs inside, or NULL
  bool m_bShared = false;            // this one is in g_arrShared
};

// A transaction that shares its lock with the other transactions of the
// thread that opened it.
struct CSharedLock {
  CFileTransaction* m_pHost;   // the transaction holding the lock
  long m_nPid;                 // its process (a forked child shares nothing)
  std::thread::id m_idThread;  // its thread
};
// The sharing transactions of this process (FileTransaction.cpp), guarded
// by g_zoMutexShared; g_zoSharedCount entries, so that an open asks only
// when there are any.
extern std::mutex g_zoMutexShared;
extern std::vector<CSharedLock> g_zoArrShared;
extern std::atomic<int> g_zoSharedCount;

#endif  // ZOUNDATA_PLATFORM_FILE_FILEINTERNAL_H_
