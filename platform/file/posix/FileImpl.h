// platform/file/posix/FileImpl.h — the POSIX pieces under CFileTransaction
// (not installed), one source file each:
// - FileLocks.cpp: the process's registry of the exclusive locks it holds,
//   the timed flock, and the lock wait of the INI engine and the container;
// - FileReplace.cpp: the atomic, durable replacement of a file through a
//   temporary file beside it;
// - FileService.cpp: the transaction that opens (locks and reads) a file,
//   commits (replaces, or puts the old state back) and closes it.
#ifndef ZOUNDATA_PLATFORM_FILE_FILEIMPL_H_
#define ZOUNDATA_PLATFORM_FILE_FILEIMPL_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileInternal.h"
#include "SysPosix.h"

// --- Locks ----------------------------------------------------------------------

// The identity (device, inode) of a locked file or folder.
typedef std::pair<dev_t, ino_t> CLockKey;

// A lock this process holds.
struct CHeldLock {
  int m_fd;                             // the locked descriptor, closed with the last user
  long m_nPid;                          // the process that took it (a forked child does not own it)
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

// --- Stamps -------------------------------------------------------------------

// The coarse clock's reading (CLOCK_REALTIME_COARSE, what file times come
// from), in nanoseconds since 1970; 0 when it cannot be read.
int64_t zoCoarseNow();
// The stamp of the file st describes, stat'ed just after the coarse clock
// read nClockBefore: racy when its times lie within their granularity of
// that reading.
void zoStampOf(const struct stat& st, int64_t nClockBefore, CFileStamp* pStamp);
// TRUE when stamp is valid and st describes the same file, of the same size
// and times.
bool zoStampMatches(const CFileStamp& stamp, const struct stat& st);

// --- Whole-file read --------------------------------------------------------

// Reads everything from fd into *pData, nHint (the size fstat gave) being
// the size expected. ZO_FILE_OK or ZO_FILE_IO.
int zoReadAll(int fd, size_t nHint, CFileBytes* pData);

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

// --- The transaction's state ---------------------------------------------------

struct CFileTransaction::Impl : CFileState {
  // Results of one attempt of Open, beside the ZO_FILE_ results (all of
  // them 0 or below).
  enum {
    kRetry = 1,   // the path no longer names what was locked: try again
    kJoined = 2,  // the transaction runs inside another of its thread
  };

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

  // One attempt of Open at the file open as fd, and at an absent file (its
  // folder locked): a result, or kRetry when the path no longer names what
  // was locked and Open must try again.
  int fnOpenExisting(int fd, const CLockDeadline& deadline);
  int fnOpenAbsent(const CLockDeadline& deadline);
  // The rest of fnOpenAbsent with the name lock at pszLock open as fd
  // (which it takes over): locked, checked to be still the one of that
  // name, and the file checked to be still absent.
  int fnOpenNameLock(int fd, const char* pszLock, const CLockDeadline& deadline);
  // With an absent file's lock held: the transaction opens when the file is
  // still absent; otherwise the lock goes, and kRetry or a failure.
  int fnStillAbsent();
  // Takes the lock of the file or folder open as fd (bFolder: for the
  // absent file m_strName), or runs inside the transaction of this thread
  // that shares it: ZO_FILE_OK with the lock held (fd taken over), kJoined
  // when run inside (fd closed), or a failure result with fd still open.
  int fnLockOrJoin(int fd, bool bFolder, const CLockDeadline& deadline);
  // Runs inside the transaction of this thread that shares the lock of the
  // file or folder open as fd (for the absent file pszName when bFolder):
  // TRUE when there is one. fd is left open.
  BOOL fnJoinHost(int fd, bool bFolder, const char* pszName);
};

#endif  // ZOUNDATA_PLATFORM_FILE_FILEIMPL_H_
