// platform/FileInternal.h — the pieces under CFileTransaction (not
// installed), one source file each:
// - FileLocks.cpp: the process's registry of the exclusive locks it holds,
//   the timed flock, and the lock wait of the INI engine and the container;
// - FileRead.cpp: a file read whole into a buffer of its exact size;
// - FileReplace.cpp: the atomic, durable replacement of a file through a
//   temporary file beside it;
// - FileService.cpp: the transaction that opens (locks and reads) a file,
//   commits (replaces, or puts the old state back) and closes it.
// Each system call goes through the seam of SysInternal.h. Functions that
// allocate throw std::bad_alloc; the transaction turns it into its result.
#ifndef ZOUNDATA_PLATFORM_FILEINTERNAL_H_
#define ZOUNDATA_PLATFORM_FILEINTERNAL_H_

#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>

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
#include "SysInternal.h"

// --- Results and paths ------------------------------------------------------

// The result that stands for errno after a failed open, stat or create.
int zoFileErrnoResult(int nErrno);

// Why a transaction's last operation failed.
struct CFileFailure {
  bool m_bFailed = false;     // it failed
  int m_nFailKind = -1;       // the system call that failed (ZO_SYS_...), or -1 for none
  int m_nFailErrno = 0;       // its errno
  std::string m_strFailPath;  // the path it was made on
};
// Keeps why an operation of a transaction on pszTarget failed (nResult
// other than ZO_FILE_OK) in *pFailure (NULL: nowhere) and as the calling
// thread's report (zoGetLastFileFailure); clears them on success. Returns
// nResult.
int zoFileReport(int nResult, CFileFailure* pFailure, const char* pszTarget);
// CFileTransaction::GetLastFailure over *pFailure.
BOOL zoFileFailureGet(const CFileFailure& failure, const char** ppszCall, int* pnErrno, const char** ppszPath);
// The folder part of a POSIX path ("." when it has none), and its last
// component.
std::string zoFolderOf(const std::string& strPath);
std::string zoNameOf(const std::string& strPath);
// TRUE when the path strPath (as the system names it, not empty) ends in a
// separator, so that it can only name a folder.
bool zoNamesFolder(const std::string& strPath);

// --- Locks ----------------------------------------------------------------------

// The identity (device, inode) of a locked file or folder.
typedef std::pair<dev_t, ino_t> CLockKey;

// A lock this process holds.
struct CHeldLock {
  int m_fd;                             // the locked descriptor, closed with the last user
  pid_t m_nPid;                         // the process that took it (a forked child does not own it)
  std::thread::id m_idOwner;            // the thread whose transactions use it
  int m_nUsers;                         // transactions using it
  std::vector<std::string> m_arrNames;  // a folder's: the absent file each user is to create
};
typedef std::map<CLockKey, CHeldLock> CLockMap;

// When a wait for a lock ends: never (m_bForever), or at m_tEnd.
struct CLockDeadline {
  bool m_bForever;
  std::chrono::steady_clock::time_point m_tEnd;
};

// Takes the exclusive lock of the file or folder open as fd for a
// transaction. bFolder: a folder locked while its file strName is absent.
// When this thread holds the folder's lock already, that lock is used
// (*pfdHeld gets its descriptor; the caller closes fd); otherwise fd is
// flocked, waiting until the deadline, and registered (*pfdHeld = fd). ZO_FILE_BUSY at once when this thread holds
// the lock of the same file, or of the folder for the same absent file:
// waiting would never end. *pKey gets the lock's identity.
int zoTakeLock(int fd, bool bFolder, const std::string& strName, const CLockDeadline& deadline, CLockKey* pKey,
               int* pfdHeld);
// Ends one use of the lock key (bFolder: for the absent file strName); the
// last use closes its descriptor, which drops the flock. Never throws.
void zoDropLock(const CLockKey& key, bool bFolder, const std::string& strName);
// Registers fd, locked, as the lock of the file st describes, in the node
// of mapSpare (one entry) made beforehand: allocates nothing, so it cannot
// fail after a rename.
void zoAdoptLock(CLockMap& mapSpare, int fd, const struct stat& st);

#ifdef _WIN32
// Releases the path lock hLock (NULL: none) that the registry knows as
// strName, and forgets it. Never throws.
void zoDropPathLock(void* hLock, const std::string& strName);
#endif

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
// failure result (ZO_FILE_ISDIR for a folder), noted in the seam.
int zoReadFile(const char* pszPath, CFileBytes* pData);

#ifndef _WIN32
// Reads everything from fd into *pData, nHint (the size fstat gave) being
// the size expected. ZO_FILE_OK or ZO_FILE_IO.
int zoReadAll(int fd, size_t nHint, CFileBytes* pData);
#else
// Reads everything from the file handle hFile into *pData, nHint (the size
// GetFileSizeEx gave) being the size expected. ZO_FILE_OK or ZO_FILE_IO.
int zoReadAll(void* hFile, size_t nHint, CFileBytes* pData);
#endif

// --- Atomic replace ---------------------------------------------------------

// Result of zoReplace.
enum {
  ZO_REPLACE_OK,        // the new file is in place and its folder flushed
  ZO_REPLACE_FAILED,    // nothing changed on disk
  ZO_REPLACE_UNSYNCED,  // renamed into place, but the folder flush failed
};

// Writes a temporary file beside strTarget, flushes it, locks it and renames
// it over strTarget, then flushes the folder. bKeepMode: give the new file
// the permission bits *pnMode; otherwise *pnMode gets the bits it was made
// with. On ZO_REPLACE_OK and ZO_REPLACE_UNSYNCED *pfdNew is the new file,
// locked, and *pstNew its status; on ZO_REPLACE_FAILED no temporary file is
// left and *pnResult tells why.
int zoReplace(const std::string& strTarget, const char* pData, size_t nSize, bool bKeepMode, mode_t* pnMode,
              int* pfdNew, struct stat* pstNew, int* pnResult);
// Flushes the folder of strPath, as far as it can.
void zoSyncFolder(const std::string& strPath);
// The name lock of an absent file strTarget, beside it: "." + its name +
// ".lock.tmp". A writer of the file while it does not exist holds it for the
// length of its transaction (and removes it then), so that writers of the
// folder's other files never wait for it.
std::string zoNameLockPath(const std::string& strTarget);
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

struct CFileTransaction::Impl {
  std::string m_strTarget;  // path of the file (POSIX: translated, symbolic links resolved)
  CFileBytes m_data;        // the file's bytes as read (or last committed)
#ifndef _WIN32
  int m_fdLock = -1;           // locked descriptor: the file, or while it is absent its name lock
                               // (or its folder, where no name lock can be made)
  CLockKey m_keyLock;          // the registry's key of that lock
  bool m_bFolderLock = false;  // m_fdLock is the folder's lock, shared with this thread's others
  std::string m_strName;       // the file's name in its folder, as the folder lock records it
  std::string m_strNameLock;   // the name lock held (zoNameLockPath), removed with the lock

  // Ends this transaction's use of its lock (closing the descriptor when it
  // was the last user); a name lock is removed first, while it is still
  // held, so that a writer waiting for it looks again. Never throws.
  void fnDropLock() {
    if (m_fdLock >= 0 && !m_strNameLock.empty()) zoSysUnlink(m_strNameLock.c_str());
    m_strNameLock.clear();
    if (m_fdLock >= 0) zoDropLock(m_keyLock, m_bFolderLock, m_strName);
    m_fdLock = -1;
    m_bFolderLock = false;
  }
  // After a replacement: fd, locked before its rename, carries the lock of
  // the new file st describes; the old lock is dropped. Never throws.
  void fnMoveLock(CLockMap& mapSpare, int fd, const struct stat& st) {
    zoAdoptLock(mapSpare, fd, st);
    fnDropLock();
    m_fdLock = fd;
    m_keyLock = CLockKey(st.st_dev, st.st_ino);
  }
#else
  void* m_hLock = NULL;       // the path's lock (a mutex this thread owns), or NULL
  std::string m_strLockName;  // its name, as the registry knows it
  // Ends this transaction's use of its lock. Never throws.
  void fnDropLock() {
    zoDropPathLock(m_hLock, m_strLockName);
    m_hLock = NULL;
  }
#endif
  bool m_bLocked = false;   // Open() succeeded and the lock is held
  bool m_bExisted = false;  // the file existed when read (or has been committed)
  mode_t m_nMode = 0;       // the file's permission bits when it existed
  // Why the last Open, ReadOnly or Commit failed.
  CFileFailure m_failure;
  CFileTransaction* m_pHost = NULL;  // the transaction of this thread this one runs inside, or NULL
  bool m_bShared = false;            // this one is in g_arrShared
};

// A transaction that shares its lock with the other transactions of the
// thread that opened it.
struct CSharedLock {
  CFileTransaction* m_pHost;   // the transaction holding the lock
  pid_t m_nPid;                // its process (a forked child shares nothing)
  std::thread::id m_idThread;  // its thread
};
// The sharing transactions of this process (FileTransaction.cpp), guarded
// by g_zoMutexShared; g_zoSharedCount entries, so that an open asks only
// when there are any.
extern std::mutex g_zoMutexShared;
extern std::vector<CSharedLock> g_zoArrShared;
extern std::atomic<int> g_zoSharedCount;

#endif  // ZOUNDATA_PLATFORM_FILEINTERNAL_H_
