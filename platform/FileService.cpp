// platform/FileService.cpp — lock, read whole and atomic, durable replace.
//
// The lock is an exclusive flock on the file itself, or on its folder while
// the file does not exist; after taking it the path is checked again, since
// an atomic replacement by another holder may have swapped the file under
// it. A replacement goes through a temporary file in the same folder that is
// locked before it is renamed into place, so the path never names an
// unlocked file while this transaction holds it.
//
// The process keeps a registry of the locks it holds, by the identity
// (device, inode) of the file or folder locked. A thread that already holds
// a folder's lock for one absent file uses the same lock for another absent
// file of that folder (a second flock on the folder would wait for itself
// forever); the lock is released when its last user ends. A thread asking
// again for the lock it holds on the very same file, or on the same absent
// file, gets ZO_FILE_BUSY at once instead of waiting for itself. Other
// threads and processes take the flock of their own and wait as before.
#include "FileService.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PathInternal.h"
#include "SysInternal.h"

// A file's bytes, in a buffer of exactly the size the file had when read.
struct CFileBytes {
  std::unique_ptr<char[]> m_pData;  // the bytes; NULL when there are none
  size_t m_nSize = 0;               // count of bytes held

  const char* Data() const { return m_pData ? m_pData.get() : ""; }
  void Assign(const char* p, size_t n) {
    std::unique_ptr<char[]> pNew(n > 0 ? new char[n] : NULL);
    if (n > 0) memcpy(pNew.get(), p, n);
    m_pData.swap(pNew);
    m_nSize = n;
  }
  void Swap(CFileBytes& other) {
    m_pData.swap(other.m_pData);
    std::swap(m_nSize, other.m_nSize);
  }
  void Clear() {
    m_pData.reset();
    m_nSize = 0;
  }
};

namespace {

// Symbolic links followed at most, as the kernel does.
const int kMaxLinks = 40;
// Lock attempts at most after the file changed under a lock just taken.
const int kMaxRelocks = 10000;
// Names tried at most for a temporary file.
const int kMaxTempNames = 100;

// Numbers the temporary files of this process.
std::atomic<unsigned long> g_nTempSerial(0);

// The result that stands for errno after a failed open, stat or create.
int fnErrnoResult(int nErrno) {
  switch (nErrno) {
    case EACCES:
    case EPERM:
      return ZO_FILE_ACCESS;
    case EISDIR:
      return ZO_FILE_ISDIR;
    case ENOENT:
    case ENOTDIR:
      return ZO_FILE_NOFOLDER;
    case ENOMEM:
      return ZO_FILE_NOMEM;
    default:
      return ZO_FILE_IO;
  }
}

// The folder part of a POSIX path ("." when it has none).
std::string fnFolderOf(const std::string& strPath) {
  size_t n = strPath.find_last_of('/');
  if (n == std::string::npos) return ".";
  if (n == 0) return "/";
  return strPath.substr(0, n);
}

// The last component of a POSIX path.
std::string fnNameOf(const std::string& strPath) {
  size_t n = strPath.find_last_of('/');
  return (n == std::string::npos) ? strPath : strPath.substr(n + 1);
}

// Follows symbolic links from strPath to the path of the final target (which
// need not exist). ZO_FILE_OK or a failure result.
int fnResolveLinks(const std::string& strPath, std::string* pstrTarget) {
  std::string strCur = strPath;
  for (int i = 0; i <= kMaxLinks; ++i) {
    struct stat st;
    if (zoSysLstat(strCur.c_str(), &st) != 0) {
      if (errno == ENOENT) break;  // a missing file (or a dangling link's target)
      return fnErrnoResult(errno);
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (i == kMaxLinks) return ZO_FILE_IO;  // a loop of links
    std::string strLink(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 256, '\0');
    for (;;) {
      ssize_t n = readlink(strCur.c_str(), &strLink[0], strLink.size());
      if (n < 0) return fnErrnoResult(errno);
      if (static_cast<size_t>(n) < strLink.size()) {
        strLink.resize(static_cast<size_t>(n));
        break;
      }
      strLink.resize(strLink.size() * 2);
    }
    if (strLink.empty()) return ZO_FILE_IO;
    if (strLink[0] == '/')
      strCur = strLink;
    else
      strCur = fnFolderOf(strCur) + "/" + strLink;
  }
  *pstrTarget = strCur;
  return ZO_FILE_OK;
}

// Takes an exclusive flock on fd, waiting until the steady-clock deadline
// (bForever: as long as it takes).
int fnLock(int fd, bool bForever, std::chrono::steady_clock::time_point tDeadline) {
  if (bForever) return zoSysFlock(fd, LOCK_EX) == 0 ? ZO_FILE_OK : ZO_FILE_IO;
  for (;;) {
    if (zoSysFlock(fd, LOCK_EX | LOCK_NB) == 0) return ZO_FILE_OK;
    if (errno != EWOULDBLOCK && errno != EAGAIN) return ZO_FILE_IO;
    std::chrono::steady_clock::time_point tNow = std::chrono::steady_clock::now();
    if (tNow >= tDeadline) return ZO_FILE_BUSY;
    long nNs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(tDeadline - tNow).count());
    struct timespec ts = {0, nNs < 2000000L ? nNs : 2000000L};
    nanosleep(&ts, NULL);
  }
}

// The identity of a locked file or folder.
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

// The locks of this process, guarded by g_mutexLocks.
std::mutex g_mutexLocks;
CLockMap g_mapLocks;

bool fnOwnedHere(const CHeldLock& held) {
  return held.m_nPid == getpid() && held.m_idOwner == std::this_thread::get_id();
}

// Takes the exclusive lock of the file or folder open as fd for this
// transaction. bFolder: a folder locked while its file strName is absent.
// When this thread holds the folder's lock already, that lock is used
// (*pfdHeld gets its descriptor; the caller closes fd); otherwise fd is
// flocked and registered (*pfdHeld = fd). ZO_FILE_BUSY at once when this
// thread holds the lock of the same file, or of the folder for the same
// absent file: waiting would never end. *pKey gets the lock's identity.
int fnTakeLock(int fd, bool bFolder, const std::string& strName, bool bForever,
               std::chrono::steady_clock::time_point tDeadline, CLockKey* pKey, int* pfdHeld) {
  struct stat st;
  if (zoSysFstat(fd, &st) != 0) return ZO_FILE_IO;
  *pKey = CLockKey(st.st_dev, st.st_ino);
  {
    std::lock_guard<std::mutex> guard(g_mutexLocks);
    CLockMap::iterator it = g_mapLocks.find(*pKey);
    if (it != g_mapLocks.end() && fnOwnedHere(it->second)) {
      CHeldLock& held = it->second;
      if (!bFolder || std::find(held.m_arrNames.begin(), held.m_arrNames.end(), strName) !=
                          held.m_arrNames.end())
        return ZO_FILE_BUSY;
      held.m_arrNames.push_back(strName);
      held.m_nUsers++;
      *pfdHeld = held.m_fd;
      return ZO_FILE_OK;
    }
  }
  int nResult = fnLock(fd, bForever, tDeadline);
  if (nResult != ZO_FILE_OK) return nResult;
  try {
    std::lock_guard<std::mutex> guard(g_mutexLocks);
    CHeldLock& held = g_mapLocks[*pKey];
    held = CHeldLock{fd, getpid(), std::this_thread::get_id(), 1, {}};
    if (bFolder) held.m_arrNames.push_back(strName);
  } catch (std::bad_alloc&) {
    std::lock_guard<std::mutex> guard(g_mutexLocks);
    CLockMap::iterator it = g_mapLocks.find(*pKey);
    if (it != g_mapLocks.end() && it->second.m_fd == fd) g_mapLocks.erase(it);
    throw;  // the caller closes fd, which drops the flock
  }
  *pfdHeld = fd;
  return ZO_FILE_OK;
}

// Ends one use of the lock key (bFolder: for the absent file strName); the
// last use closes its descriptor, which drops the flock. Never throws.
void fnDropLock(const CLockKey& key, bool bFolder, const std::string& strName) {
  std::lock_guard<std::mutex> guard(g_mutexLocks);
  CLockMap::iterator it = g_mapLocks.find(key);
  if (it == g_mapLocks.end()) return;
  CHeldLock& held = it->second;
  if (bFolder) {
    std::vector<std::string>::iterator itName =
        std::find(held.m_arrNames.begin(), held.m_arrNames.end(), strName);
    if (itName != held.m_arrNames.end()) held.m_arrNames.erase(itName);
  }
  if (--held.m_nUsers > 0) return;
  zoSysClose(held.m_fd);
  g_mapLocks.erase(it);
}

// Registers fd, locked, as the lock of the file st describes, in the node
// of mapSpare made beforehand: allocates nothing, so it cannot fail after
// a rename.
void fnAdoptLock(CLockMap& mapSpare, int fd, const struct stat& st) {
  CLockMap::node_type node = mapSpare.extract(mapSpare.begin());
  node.key() = CLockKey(st.st_dev, st.st_ino);
  node.mapped().m_fd = fd;
  node.mapped().m_nPid = getpid();
  node.mapped().m_idOwner = std::this_thread::get_id();
  node.mapped().m_nUsers = 1;
  std::lock_guard<std::mutex> guard(g_mutexLocks);
  CLockMap::iterator it = g_mapLocks.find(node.key());
  if (it != g_mapLocks.end()) g_mapLocks.erase(it);  // a stale entry: the inode was new
  g_mapLocks.insert(std::move(node));
}


// Reads everything from fd into *pData: nHint bytes (the size fstat gave)
// into a buffer of that size, not zero-filled, then a probe into a small
// stack buffer that finds the end, or the bytes of a file that grew since.
int fnReadAll(int fd, size_t nHint, CFileBytes* pData) {
  pData->Clear();
  std::unique_ptr<char[]> pBuf(nHint > 0 ? new char[nHint] : NULL);
  size_t nRoom = nHint, nSize = 0;
  for (;;) {
    if (nSize < nRoom) {
      ssize_t n = zoSysRead(fd, pBuf.get() + nSize, nRoom - nSize);
      if (n < 0) return ZO_FILE_IO;
      if (n == 0) break;
      nSize += static_cast<size_t>(n);
      continue;
    }
    char achProbe[4096];
    ssize_t n = zoSysRead(fd, achProbe, sizeof achProbe);
    if (n < 0) return ZO_FILE_IO;
    if (n == 0) break;
    // The file grew: room for twice as much, then read on.
    size_t nGrown = nRoom * 2 + static_cast<size_t>(n);
    std::unique_ptr<char[]> pNew(new char[nGrown]);
    if (nSize > 0) memcpy(pNew.get(), pBuf.get(), nSize);
    memcpy(pNew.get() + nSize, achProbe, static_cast<size_t>(n));
    nSize += static_cast<size_t>(n);
    pBuf.swap(pNew);
    nRoom = nGrown;
  }
  pData->m_pData.swap(pBuf);
  pData->m_nSize = nSize;
  return ZO_FILE_OK;
}

// Writes all n bytes of p to fd.
bool fnWriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t nDone = zoSysWrite(fd, p, n);
    if (nDone <= 0) return false;
    p += nDone;
    n -= static_cast<size_t>(nDone);
  }
  return true;
}

// Result of fnReplace.
enum {
  REPLACE_OK,        // the new file is in place and its folder flushed
  REPLACE_FAILED,    // nothing changed on disk
  REPLACE_UNSYNCED,  // renamed into place, but the folder flush failed
};

// Writes a temporary file beside strTarget, flushes it, locks it and renames
// it over strTarget, then flushes the folder. bKeepMode: give the new file
// the permission bits nMode; otherwise *pnMode gets the bits it was made
// with. On REPLACE_OK and REPLACE_UNSYNCED *pfdNew is the new file, locked,
// and *pstNew its status; on REPLACE_FAILED no temporary file is left and
// *pnResult tells why.
int fnReplace(const std::string& strTarget, const char* pData, size_t nSize, bool bKeepMode,
              mode_t* pnMode, int* pfdNew, struct stat* pstNew, int* pnResult) {
  *pnResult = ZO_FILE_IO;
  std::string strFolder = fnFolderOf(strTarget);
  std::string strPrefix = strFolder + "/." + fnNameOf(strTarget) + ".";
  std::string strTemp;
  int fd = -1;
  for (int i = 0; i < kMaxTempNames && fd < 0; ++i) {
    strTemp = strPrefix + std::to_string(static_cast<long>(getpid())) + "." +
              std::to_string(++g_nTempSerial) + ".tmp";
    fd = zoSysOpen(strTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      *pnResult = fnErrnoResult(errno);
      return REPLACE_FAILED;
    }
  }
  if (fd < 0) return REPLACE_FAILED;

  int fdFolder = -1;
  struct stat st;
  bool bOk = (!bKeepMode || fchmod(fd, *pnMode & 07777) == 0) && zoSysFstat(fd, &st) == 0 &&
             fnWriteAll(fd, pData, nSize) &&
             zoSysFsync(fd) == 0 && zoSysFlock(fd, LOCK_EX | LOCK_NB) == 0;
  if (bOk) {
    // Opened before the rename, so that a failure here still changes nothing.
    fdFolder = zoSysOpen(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bOk = fdFolder >= 0 && zoSysRename(strTemp.c_str(), strTarget.c_str()) == 0;
  }
  if (!bKeepMode && bOk) *pnMode = st.st_mode & 07777;
  if (!bOk) {
    if (fdFolder >= 0) zoSysClose(fdFolder);
    zoSysClose(fd);
    zoSysUnlink(strTemp.c_str());
    return REPLACE_FAILED;
  }
  bool bSynced = zoSysDirSync(fdFolder) == 0;
  zoSysClose(fdFolder);
  *pfdNew = fd;
  *pstNew = st;
  if (!bSynced) return REPLACE_UNSYNCED;
  *pnResult = ZO_FILE_OK;
  return REPLACE_OK;
}

// Flushes the folder of strPath, as far as it can.
void fnSyncFolder(const std::string& strPath) {
  int fd = zoSysOpen(fnFolderOf(strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  zoSysDirSync(fd);
  zoSysClose(fd);
}

}  // namespace

struct CFileTransaction::Impl {
  std::string m_strTarget;  // POSIX path of the file (symbolic links resolved)
  CFileBytes m_data;        // the file's bytes as read (or last committed)
  int m_fdLock = -1;        // locked descriptor: the file, or its folder while absent
  CLockKey m_keyLock;       // the registry's key of that lock
  bool m_bFolderLock = false;  // m_fdLock is the folder's lock, shared with this thread's others
  std::string m_strName;    // the file's name in its folder, as the folder lock records it

  // Ends this transaction's use of its lock (closing the descriptor when it
  // was the last user). Never throws.
  void DropLock() {
    if (m_fdLock >= 0) fnDropLock(m_keyLock, m_bFolderLock, m_strName);
    m_fdLock = -1;
    m_bFolderLock = false;
  }
  // After a replacement: fd, locked before its rename, carries the lock of
  // the new file st describes; the old lock is dropped. Never throws.
  void MoveLock(CLockMap& mapSpare, int fd, const struct stat& st) {
    fnAdoptLock(mapSpare, fd, st);
    DropLock();
    m_fdLock = fd;
    m_keyLock = CLockKey(st.st_dev, st.st_ino);
  }
  bool m_bLocked = false;   // Open() succeeded and the lock is held
  bool m_bExisted = false;  // the file existed when read (or has been committed)
  mode_t m_nMode = 0;       // the file's permission bits when it existed
};

CFileTransaction::CFileTransaction() : m_pImpl(NULL) {}

CFileTransaction::~CFileTransaction() {
  Close();
  delete m_pImpl;
}

BOOL CFileTransaction::IsOpen() const { return m_pImpl != NULL && m_pImpl->m_bLocked; }

BOOL CFileTransaction::Existed() const { return m_pImpl != NULL && m_pImpl->m_bExisted; }

const char* CFileTransaction::GetData() const {
  return m_pImpl != NULL ? m_pImpl->m_data.Data() : "";
}

size_t CFileTransaction::GetSize() const { return m_pImpl != NULL ? m_pImpl->m_data.m_nSize : 0; }

void CFileTransaction::Close() {
  if (m_pImpl == NULL) return;
  m_pImpl->DropLock();
  m_pImpl->m_bLocked = false;
  m_pImpl->m_bExisted = false;
  m_pImpl->m_nMode = 0;
  m_pImpl->m_data.Clear();
  m_pImpl->m_strTarget.clear();
}

int CFileTransaction::Open(LPCSTR pszPath, int nWaitMs) {
  Close();
  if (pszPath == NULL || *pszPath == '\0') return ZO_FILE_BADARG;
  try {
    if (m_pImpl == NULL) m_pImpl = new Impl;
    Impl& s = *m_pImpl;
    std::string strPath = zoPosixPath(pszPath);
    if (strPath.back() == '/') return ZO_FILE_ISDIR;
    int nResult = fnResolveLinks(strPath, &s.m_strTarget);
    if (nResult != ZO_FILE_OK) return nResult;

    bool bForever = nWaitMs < 0;
    std::chrono::steady_clock::time_point tDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(bForever ? 0 : nWaitMs);
    const char* pszTarget = s.m_strTarget.c_str();
    for (int nTry = 0; nTry < kMaxRelocks; ++nTry) {
      struct stat stFd, stPath;
      int fd = zoSysOpen(pszTarget, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0) {
        bool bStat = zoSysFstat(fd, &stFd) == 0;
        if (!bStat || !S_ISREG(stFd.st_mode)) {
          bool bDir = bStat && S_ISDIR(stFd.st_mode);
          zoSysClose(fd);
          return bDir ? ZO_FILE_ISDIR : ZO_FILE_IO;
        }
        int fdHeld = -1;
        try {
          nResult = fnTakeLock(fd, false, std::string(), bForever, tDeadline, &s.m_keyLock, &fdHeld);
        } catch (std::bad_alloc&) {
          zoSysClose(fd);
          throw;
        }
        if (nResult != ZO_FILE_OK) {
          zoSysClose(fd);
          return nResult;
        }
        s.m_fdLock = fd;
        s.m_bFolderLock = false;
        // A replacement by the previous holder leaves us holding the old inode.
        if (zoSysStat(pszTarget, &stPath) != 0) {
          int nErrno = errno;
          s.DropLock();
          if (nErrno == ENOENT) continue;
          return fnErrnoResult(nErrno);
        }
        if (stPath.st_dev != stFd.st_dev || stPath.st_ino != stFd.st_ino) {
          s.DropLock();
          continue;
        }
        if (zoSysFstat(fd, &stFd) != 0) {
          Close();
          return ZO_FILE_IO;
        }
        nResult = fnReadAll(fd, static_cast<size_t>(stFd.st_size), &s.m_data);
        if (nResult != ZO_FILE_OK) {
          Close();
          return nResult;
        }
        s.m_nMode = stFd.st_mode & 07777;
        s.m_bExisted = true;
        s.m_bLocked = true;
        return ZO_FILE_OK;
      }
      if (errno != ENOENT) return fnErrnoResult(errno);

      // No file: lock its folder, and check that the file is still absent.
      // This thread may hold the folder's lock already, for another absent
      // file: then that lock serves this one too.
      fd = zoSysOpen(fnFolderOf(s.m_strTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return fnErrnoResult(errno);
      int fdHeld = -1;
      try {
        s.m_strName = fnNameOf(s.m_strTarget);
        nResult = fnTakeLock(fd, true, s.m_strName, bForever, tDeadline, &s.m_keyLock, &fdHeld);
      } catch (std::bad_alloc&) {
        zoSysClose(fd);
        throw;
      }
      if (nResult != ZO_FILE_OK || fdHeld != fd) zoSysClose(fd);
      if (nResult != ZO_FILE_OK) return nResult;
      s.m_fdLock = fdHeld;
      s.m_bFolderLock = true;
      if (zoSysStat(pszTarget, &stPath) == 0) {
        s.DropLock();
        continue;
      }
      if (errno != ENOENT) {
        int nErrno = errno;
        s.DropLock();
        return fnErrnoResult(nErrno);
      }
      s.m_bLocked = true;
      return ZO_FILE_OK;
    }
    return ZO_FILE_BUSY;
  } catch (std::bad_alloc&) {
    Close();
    return ZO_FILE_NOMEM;
  }
}

int CFileTransaction::Commit(const void* pData, size_t nSize) {
  if (!IsOpen() || (pData == NULL && nSize > 0)) return ZO_FILE_BADARG;
  try {
    // Copied before the replace: once the new file is renamed into place,
    // nothing may fail any more, or a commit that reached the disk would be
    // reported as failed.
    CFileBytes dataNew;
    dataNew.Assign(static_cast<const char*>(pData), nSize);
    return fnCommit(dataNew);
  } catch (std::bad_alloc&) {
    return ZO_FILE_NOMEM;
  }
}

int CFileTransaction::CommitOwned(char*& pData, size_t nSize) {
  if (!IsOpen() || (pData == NULL && nSize > 0)) return ZO_FILE_BADARG;
  const char* pBytes = pData;
  CFileBytes dataNew;
  dataNew.m_pData.reset(pData);
  dataNew.m_nSize = nSize;
  pData = NULL;
  int nResult = ZO_FILE_NOMEM;
  try {
    nResult = fnCommit(dataNew);
  } catch (std::bad_alloc&) {
    nResult = ZO_FILE_NOMEM;
  }
  // Bytes the service did not keep go back to the caller.
  if (dataNew.m_pData.get() == pBytes) pData = dataNew.m_pData.release();
  return nResult;
}

int CFileTransaction::fnCommit(CFileBytes& dataNew) {
  Impl& s = *m_pImpl;
  const char* p = dataNew.Data();
  const size_t nSize = dataNew.m_nSize;
  // The new file's lock registry node is made before the replace, for the
  // same reason as the copy of the bytes.
  CLockMap mapSpare;
  mapSpare.emplace(CLockKey(), CHeldLock{-1, 0, std::thread::id(), 0, {}});
  int fdNew = -1, nResult = ZO_FILE_IO;
  struct stat stNew;
  mode_t nMode = s.m_nMode;
  int nReplace = fnReplace(s.m_strTarget, p, nSize, s.m_bExisted, &nMode, &fdNew, &stNew, &nResult);
  if (nReplace == REPLACE_FAILED) return nResult;
  if (nReplace == REPLACE_UNSYNCED) {
    // The rename may or may not survive a crash: put the old state back, so
    // that a failed commit means "nothing changed" here too.
    int fdOld = -1, nIgnored;
    struct stat stOld;
    if (s.m_bExisted) {
      if (fnReplace(s.m_strTarget, s.m_data.Data(), s.m_data.m_nSize, true, &nMode, &fdOld,
                    &stOld, &nIgnored) != REPLACE_FAILED) {
        zoSysClose(fdNew);
        fdNew = fdOld;
        stNew = stOld;
      }
      s.MoveLock(mapSpare, fdNew, stNew);
    } else {
      if (zoSysUnlink(s.m_strTarget.c_str()) == 0) {
        fnSyncFolder(s.m_strTarget);
        zoSysClose(fdNew);  // the folder lock is still ours
      } else {
        s.MoveLock(mapSpare, fdNew, stNew);
        s.m_bExisted = true;
        s.m_nMode = nMode;
        s.m_data.Swap(dataNew);
      }
    }
    return ZO_FILE_IO;
  }
  // The new file, locked before its rename, now carries the lock; a folder
  // lock stays while another transaction of this thread still uses it.
  s.MoveLock(mapSpare, fdNew, stNew);
  s.m_nMode = nMode;
  s.m_bExisted = true;
  s.m_data.Swap(dataNew);
  return ZO_FILE_OK;
}

int CFileTransaction::ReadOnly(LPCSTR pszPath) {
  Close();
  if (pszPath == NULL || *pszPath == '\0') return ZO_FILE_BADARG;
  try {
    if (m_pImpl == NULL) m_pImpl = new Impl;
    Impl& s = *m_pImpl;
    std::string strPath = zoPosixPath(pszPath);
    if (strPath.back() == '/') return ZO_FILE_ISDIR;
    int fd = zoSysOpen(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return ZO_FILE_OK;
      return fnErrnoResult(errno);
    }
    struct stat st;
    int nResult = ZO_FILE_IO;
    if (zoSysFstat(fd, &st) == 0) {
      if (S_ISDIR(st.st_mode))
        nResult = ZO_FILE_ISDIR;
      else if (S_ISREG(st.st_mode))
        nResult = fnReadAll(fd, static_cast<size_t>(st.st_size), &s.m_data);
    }
    zoSysClose(fd);
    if (nResult != ZO_FILE_OK) {
      Close();
      return nResult;
    }
    s.m_bExisted = true;
    return ZO_FILE_OK;
  } catch (std::bad_alloc&) {
    Close();
    return ZO_FILE_NOMEM;
  }
}
