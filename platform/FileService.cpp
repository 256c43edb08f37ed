// platform/FileService.cpp — the file transaction: lock and read whole,
// then replace atomically, or put the old state back.
//
// The lock is an exclusive flock on the file itself, or on its folder while
// the file does not exist (FileLocks.cpp); after taking it the path is
// checked again, since an atomic replacement by another holder may have
// swapped the file under it. A replacement (FileReplace.cpp) goes through a
// temporary file in the same folder that is locked before it is renamed
// into place, so the path never names an unlocked file while this
// transaction holds it.
//
// A transaction that shares its lock with its thread (ShareWithThread) is
// found by the identity of what it locked: a later Open of this thread on
// the same file, or the same absent file, runs inside it instead of
// asking the registry for a lock it would wait for forever.
#include "FileService.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "FileInternal.h"
#include "PathInternal.h"
#include "SysInternal.h"

namespace {

// Symbolic links followed at most, as the kernel does.
const int kMaxLinks = 40;
// Lock attempts at most after the file changed under a lock just taken.
const int kMaxRelocks = 10000;

// Results of one attempt of Open at a file that exists or is absent.
const int kRetry = 1;  // the path changed under the lock just taken: try again

// TRUE when the link stLink describes, in the folder of strLink, may be
// followed, as the kernel's protected-links rule has it: a link in a sticky
// folder that anyone may write (a shared /tmp) is followed only when it
// belongs to the caller or to the folder's owner, so that another user
// cannot plant a link there that makes our save replace a file of his
// choosing. Links in any other folder are followed.
bool fnMayFollow(const std::string& strLink, const struct stat& stLink) {
  struct stat stFolder;
  if (zoSysStat(zoFolderOf(strLink).c_str(), &stFolder) != 0) return false;
  const bool bShared = (stFolder.st_mode & S_ISVTX) != 0 && (stFolder.st_mode & S_IWOTH) != 0;
  return !bShared || stLink.st_uid == geteuid() || stLink.st_uid == stFolder.st_uid;
}

// Follows symbolic links from strPath to the path of the final target (which
// need not exist). ZO_FILE_OK or a failure result; ZO_FILE_ACCESS for a link
// fnMayFollow refuses.
int fnResolveLinks(const std::string& strPath, std::string* pstrTarget) {
  std::string strCur = strPath;
  for (int i = 0; i <= kMaxLinks; ++i) {
    struct stat st;
    if (zoSysLstat(strCur.c_str(), &st) != 0) {
      if (errno == ENOENT) break;  // a missing file (or a dangling link's target)
      return zoFileErrnoResult(errno);
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (!fnMayFollow(strCur, st)) {
      zoSysNoteFailure(ZO_SYS_OPEN, EACCES, strCur.c_str());  // as the kernel's open refuses it
      return ZO_FILE_ACCESS;
    }
    if (i == kMaxLinks) {  // a loop of links
      zoSysNoteFailure(ZO_SYS_READLINK, ELOOP, strPath.c_str());
      return ZO_FILE_IO;
    }
    std::string strLink(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 256, '\0');
    for (;;) {
      ssize_t n = zoSysReadlink(strCur.c_str(), &strLink[0], strLink.size());
      if (n < 0) return zoFileErrnoResult(errno);
      if (static_cast<size_t>(n) < strLink.size()) {
        strLink.resize(static_cast<size_t>(n));
        break;
      }
      strLink.resize(strLink.size() * 2);
    }
    if (strLink.empty()) {
      zoSysNoteFailure(ZO_SYS_READLINK, EINVAL, strCur.c_str());
      return ZO_FILE_IO;
    }
    if (strLink[0] == '/')
      strCur = strLink;
    else
      strCur = zoFolderOf(strCur) + "/" + strLink;
  }
  *pstrTarget = strCur;
  return ZO_FILE_OK;
}

// A transaction that shares its lock with the other transactions of the
// thread that opened it.
struct CSharedLock {
  CFileTransaction* m_pHost;  // the transaction holding the lock
  pid_t m_nPid;               // its process (a forked child shares nothing)
  std::thread::id m_idThread; // its thread
};

// The sharing transactions of this process, guarded by g_mutexShared.
std::mutex g_mutexShared;
std::vector<CSharedLock> g_arrShared;
std::atomic<int> g_nShared(0);  // entries of g_arrShared: an open asks only when there are any

}  // namespace

std::string zoFolderOf(const std::string& strPath) {
  size_t n = strPath.find_last_of('/');
  if (n == std::string::npos) return ".";
  if (n == 0) return "/";
  return strPath.substr(0, n);
}

std::string zoNameOf(const std::string& strPath) {
  size_t n = strPath.find_last_of('/');
  return (n == std::string::npos) ? strPath : strPath.substr(n + 1);
}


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
    if (m_fdLock >= 0) zoDropLock(m_keyLock, m_bFolderLock, m_strName);
    m_fdLock = -1;
    m_bFolderLock = false;
  }
  // After a replacement: fd, locked before its rename, carries the lock of
  // the new file st describes; the old lock is dropped. Never throws.
  void MoveLock(CLockMap& mapSpare, int fd, const struct stat& st) {
    zoAdoptLock(mapSpare, fd, st);
    DropLock();
    m_fdLock = fd;
    m_keyLock = CLockKey(st.st_dev, st.st_ino);
  }
  bool m_bLocked = false;   // Open() succeeded and the lock is held
  bool m_bExisted = false;  // the file existed when read (or has been committed)
  mode_t m_nMode = 0;       // the file's permission bits when it existed
  // Why the last Open, ReadOnly or Commit failed.
  CFileFailure m_failure;
  CFileTransaction* m_pHost = NULL;  // the transaction of this thread this one runs inside, or NULL
  bool m_bShared = false;   // this one is in g_arrShared
};

CFileTransaction::CFileTransaction() : m_pImpl(NULL) {}

CFileTransaction::~CFileTransaction() {
  Close();
  delete m_pImpl;
}

BOOL CFileTransaction::IsOpen() const { return m_pImpl != NULL && m_pImpl->m_bLocked; }

BOOL CFileTransaction::Existed() const {
  if (m_pImpl != NULL && m_pImpl->m_pHost != NULL) return m_pImpl->m_pHost->Existed();
  return m_pImpl != NULL && m_pImpl->m_bExisted;
}

const char* CFileTransaction::GetData() const {
  if (m_pImpl != NULL && m_pImpl->m_pHost != NULL) return m_pImpl->m_pHost->GetData();
  return m_pImpl != NULL ? m_pImpl->m_data.Data() : "";
}

size_t CFileTransaction::GetSize() const {
  if (m_pImpl != NULL && m_pImpl->m_pHost != NULL) return m_pImpl->m_pHost->GetSize();
  return m_pImpl != NULL ? m_pImpl->m_data.m_nSize : 0;
}

void CFileTransaction::Close() {
  if (m_pImpl == NULL) return;
  // A transaction run inside another leaves the lock to it.
  m_pImpl->m_pHost = NULL;
  if (m_pImpl->m_bShared) {
    std::lock_guard<std::mutex> guard(g_mutexShared);
    for (size_t i = 0; i < g_arrShared.size(); i++) {
      if (g_arrShared[i].m_pHost != this) continue;
      g_arrShared.erase(g_arrShared.begin() + static_cast<long>(i));
      g_nShared--;
      break;
    }
    m_pImpl->m_bShared = false;
  }
  m_pImpl->DropLock();
  m_pImpl->m_bLocked = false;
  m_pImpl->m_bExisted = false;
  m_pImpl->m_nMode = 0;
  m_pImpl->m_data.Clear();
}

int CFileTransaction::Open(LPCSTR pszPath, int nWaitMs) {
  zoSysClearFailure();
  return fnReport(fnOpen(pszPath, nWaitMs));
}

int CFileTransaction::ReadOnly(LPCSTR pszPath) {
  zoSysClearFailure();
  return fnReport(fnReadOnly(pszPath));
}

int CFileTransaction::Commit(const void* pData, size_t nSize) {
  zoSysClearFailure();
  return fnReport(fnCommitCopy(pData, nSize));
}

int CFileTransaction::CommitOwned(char*& pData, size_t nSize) {
  zoSysClearFailure();
  return fnReport(fnCommitOwned(pData, nSize));
}

int CFileTransaction::fnReport(int nResult) {
  if (m_pImpl == NULL) return zoFileReport(nResult, NULL, NULL);
  return zoFileReport(nResult, &m_pImpl->m_failure, m_pImpl->m_strTarget.c_str());
}

BOOL CFileTransaction::GetLastFailure(const char** ppszCall, int* pnErrno, const char** ppszPath) const {
  return m_pImpl != NULL && zoFileFailureGet(m_pImpl->m_failure, ppszCall, pnErrno, ppszPath);
}

int CFileTransaction::fnOpen(LPCSTR pszPath, int nWaitMs) {
  Close();
  if (pszPath == NULL || *pszPath == '\0') return ZO_FILE_BADARG;
  try {
    if (m_pImpl == NULL) m_pImpl = new Impl;
    std::string strPath = zoPosixPath(pszPath);
    if (strPath.back() == '/') {
      zoSysNoteFailure(ZO_SYS_STAT, EISDIR, strPath.c_str());
      return ZO_FILE_ISDIR;
    }
    int nResult = fnResolveLinks(strPath, &m_pImpl->m_strTarget);
    if (nResult != ZO_FILE_OK) return nResult;
    const CLockDeadline deadline = {nWaitMs < 0,
                                    std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs < 0 ? 0 : nWaitMs)};
    // Each attempt locks the file, or its folder when it is absent, and
    // tries again when the path no longer names what it locked.
    for (int nTry = 0; nTry < kMaxRelocks; ++nTry) {
      // The target is no link (the links were followed above): a link
      // planted there since is not followed.
      int fd = zoSysOpen(m_pImpl->m_strTarget.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
      if (fd >= 0)
        nResult = fnOpenExisting(fd, deadline);
      else if (errno == ENOENT)
        nResult = fnOpenAbsent(deadline);
      else
        return errno == ELOOP ? ZO_FILE_ACCESS : zoFileErrnoResult(errno);
      if (nResult != kRetry) return nResult;
    }
    zoSysNoteFailure(ZO_SYS_LOCK, EWOULDBLOCK, m_pImpl->m_strTarget.c_str());  // swapped under every lock taken
    return ZO_FILE_BUSY;
  } catch (std::bad_alloc&) {
    Close();
    zoSysNoteFailure(-1, ENOMEM, NULL);
    return ZO_FILE_NOMEM;
  }
}

BOOL CFileTransaction::ShareWithThread() {
  if (!IsOpen() || m_pImpl->m_pHost != NULL) return FALSE;
  if (m_pImpl->m_bShared) return TRUE;
  try {
    std::lock_guard<std::mutex> guard(g_mutexShared);
    g_arrShared.push_back(CSharedLock{this, getpid(), std::this_thread::get_id()});
    g_nShared++;
  } catch (std::bad_alloc&) {
    return FALSE;
  }
  m_pImpl->m_bShared = true;
  return TRUE;
}

BOOL CFileTransaction::fnJoinHost(int fd, bool bFolder, const char* pszName) {
  struct stat st;
  if (zoSysFstat(fd, &st) != 0) return FALSE;
  const CLockKey key(st.st_dev, st.st_ino);
  std::lock_guard<std::mutex> guard(g_mutexShared);
  for (const CSharedLock& shared : g_arrShared) {
    if (shared.m_nPid != getpid() || shared.m_idThread != std::this_thread::get_id()) continue;
    const Impl& host = *shared.m_pHost->m_pImpl;
    if (!host.m_bLocked || host.m_keyLock != key || host.m_bFolderLock != bFolder ||
        (bFolder && host.m_strName != pszName))
      continue;
    m_pImpl->m_pHost = shared.m_pHost;
    m_pImpl->m_bLocked = true;
    return TRUE;
  }
  return FALSE;
}

int CFileTransaction::fnOpenExisting(int fd, const CLockDeadline& deadline) {
  Impl& s = *m_pImpl;
  const char* pszTarget = s.m_strTarget.c_str();
  struct stat stFd, stPath;
  const bool bStat = zoSysFstat(fd, &stFd) == 0;
  if (!bStat || !S_ISREG(stFd.st_mode)) {
    const bool bDir = bStat && S_ISDIR(stFd.st_mode);
    if (bStat) zoSysNoteFailure(ZO_SYS_STAT, bDir ? EISDIR : EINVAL, pszTarget);  // not a file
    zoSysClose(fd);
    return bDir ? ZO_FILE_ISDIR : ZO_FILE_IO;
  }
  // The file this thread holds, sharing its lock: no lock of our own.
  if (g_nShared.load() > 0 && fnJoinHost(fd, false, "")) {
    zoSysClose(fd);
    return ZO_FILE_OK;
  }
  int fdHeld = -1, nResult = ZO_FILE_IO;
  try {
    nResult = zoTakeLock(fd, false, std::string(), deadline, &s.m_keyLock, &fdHeld);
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
  if (zoSysLstat(pszTarget, &stPath) != 0) {
    const int nErrno = errno;
    s.DropLock();
    return nErrno == ENOENT ? kRetry : zoFileErrnoResult(nErrno);
  }
  if (stPath.st_dev != stFd.st_dev || stPath.st_ino != stFd.st_ino) {
    s.DropLock();
    return kRetry;
  }
  if (zoSysFstat(fd, &stFd) != 0) {
    Close();
    return ZO_FILE_IO;
  }
  nResult = zoReadAll(fd, static_cast<size_t>(stFd.st_size), &s.m_data);
  if (nResult != ZO_FILE_OK) {
    Close();
    return nResult;
  }
  s.m_nMode = stFd.st_mode & 07777;
  s.m_bExisted = true;
  s.m_bLocked = true;
  return ZO_FILE_OK;
}

int CFileTransaction::fnOpenAbsent(const CLockDeadline& deadline) {
  Impl& s = *m_pImpl;
  // No file: lock its folder, and check that the file is still absent.
  // This thread may hold the folder's lock already, for another absent
  // file: then that lock serves this one too.
  int fd = zoSysOpen(zoFolderOf(s.m_strTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return zoFileErrnoResult(errno);
  int fdHeld = -1, nResult = ZO_FILE_IO;
  try {
    s.m_strName = zoNameOf(s.m_strTarget);
    if (g_nShared.load() > 0 && fnJoinHost(fd, true, s.m_strName.c_str())) {
      zoSysClose(fd);
      return ZO_FILE_OK;
    }
    nResult = zoTakeLock(fd, true, s.m_strName, deadline, &s.m_keyLock, &fdHeld);
  } catch (std::bad_alloc&) {
    zoSysClose(fd);
    throw;
  }
  if (nResult != ZO_FILE_OK || fdHeld != fd) zoSysClose(fd);
  if (nResult != ZO_FILE_OK) return nResult;
  s.m_fdLock = fdHeld;
  s.m_bFolderLock = true;
  struct stat stPath;
  if (zoSysStat(s.m_strTarget.c_str(), &stPath) == 0) {
    s.DropLock();  // made by another holder meanwhile
    return kRetry;
  }
  if (errno != ENOENT) {
    const int nErrno = errno;
    s.DropLock();
    return zoFileErrnoResult(nErrno);
  }
  s.m_bLocked = true;
  return ZO_FILE_OK;
}

int CFileTransaction::fnCommitCopy(const void* pData, size_t nSize) {
  if (!IsOpen() || (pData == NULL && nSize > 0)) return ZO_FILE_BADARG;
  if (m_pImpl->m_pHost != NULL) return m_pImpl->m_pHost->fnCommitCopy(pData, nSize);
  try {
    // Copied before the replace: once the new file is renamed into place,
    // nothing may fail any more, or a commit that reached the disk would be
    // reported as failed.
    CFileBytes dataNew;
    dataNew.Assign(static_cast<const char*>(pData), nSize);
    return fnCommit(dataNew);
  } catch (std::bad_alloc&) {
    zoSysNoteFailure(-1, ENOMEM, NULL);
    return ZO_FILE_NOMEM;
  }
}

int CFileTransaction::fnCommitOwned(char*& pData, size_t nSize) {
  if (!IsOpen() || (pData == NULL && nSize > 0)) return ZO_FILE_BADARG;
  if (m_pImpl->m_pHost != NULL) return m_pImpl->m_pHost->fnCommitOwned(pData, nSize);
  const char* pBytes = pData;
  CFileBytes dataNew;
  dataNew.m_pData.reset(pData);
  dataNew.m_nSize = nSize;
  pData = NULL;
  int nResult = ZO_FILE_NOMEM;
  try {
    nResult = fnCommit(dataNew);
  } catch (std::bad_alloc&) {
    zoSysNoteFailure(-1, ENOMEM, NULL);
    nResult = ZO_FILE_NOMEM;
  }
  // Bytes the service did not keep go back to the caller.
  if (dataNew.m_pData.get() == pBytes) pData = dataNew.m_pData.release();
  return nResult;
}

namespace {

// ZO_FILE_OK when the caller may write the existing file at strTarget, of
// permission bits nMode: a file no one may write (no write bit at all, as a
// read-only file on Windows) is not replaced even by a caller the kernel
// would let write it, and any other only when the kernel lets the caller
// open it for writing, as the profile write of one key would. The rename
// of a replacement needs the folder alone, so this is asked first.
int fnMayReplace(const std::string& strTarget, mode_t nMode) {
  if ((nMode & 0222) == 0) {
    zoSysNoteFailure(ZO_SYS_OPEN, EACCES, strTarget.c_str());
    return ZO_FILE_ACCESS;
  }
  int fd = zoSysOpen(strTarget.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ELOOP ? ZO_FILE_ACCESS : zoFileErrnoResult(errno);
  zoSysClose(fd);
  return ZO_FILE_OK;
}

}  // namespace

int CFileTransaction::fnCommit(CFileBytes& dataNew) {
  Impl& s = *m_pImpl;
  const char* p = dataNew.Data();
  const size_t nSize = dataNew.m_nSize;
  if (s.m_bExisted) {
    const int nMay = fnMayReplace(s.m_strTarget, s.m_nMode);
    if (nMay != ZO_FILE_OK) return nMay;
  }
  // The new file's lock registry node is made before the replace, for the
  // same reason as the copy of the bytes.
  CLockMap mapSpare;
  mapSpare.emplace(CLockKey(), CHeldLock{-1, 0, std::thread::id(), 0, {}});
  int fdNew = -1, nResult = ZO_FILE_IO;
  struct stat stNew;
  mode_t nMode = s.m_nMode;
  int nReplace = zoReplace(s.m_strTarget, p, nSize, s.m_bExisted, &nMode, &fdNew, &stNew, &nResult);
  if (nReplace == ZO_REPLACE_FAILED) return nResult;
  if (nReplace == ZO_REPLACE_UNSYNCED) {
    // The rename may or may not survive a crash: put the old state back, so
    // that a failed commit means "nothing changed" here too.
    // When that fails too, the new file stays where the rename put it,
    // durable or not: the commit cannot tell what the disk will hold, and
    // says so (ZO_FILE_UNSURE), so that a caller does not write the same
    // change again as if nothing had been written (a journal's lines).
    int fdOld = -1, nIgnored;
    struct stat stOld;
    if (s.m_bExisted) {
      if (zoReplace(s.m_strTarget, s.m_data.Data(), s.m_data.m_nSize, true, &nMode, &fdOld,
                    &stOld, &nIgnored) != ZO_REPLACE_FAILED) {
        zoSysClose(fdNew);
        s.MoveLock(mapSpare, fdOld, stOld);
        return ZO_FILE_IO;
      }
    } else if (zoSysUnlink(s.m_strTarget.c_str()) == 0) {
      zoSyncFolder(s.m_strTarget);
      zoSysClose(fdNew);  // the folder lock is still ours
      return ZO_FILE_IO;
    }
    s.MoveLock(mapSpare, fdNew, stNew);
    s.m_bExisted = true;
    s.m_nMode = nMode;
    s.m_data.Swap(dataNew);
    return ZO_FILE_UNSURE;
  }
  // The new file, locked before its rename, now carries the lock; a folder
  // lock stays while another transaction of this thread still uses it.
  s.MoveLock(mapSpare, fdNew, stNew);
  s.m_nMode = nMode;
  s.m_bExisted = true;
  s.m_data.Swap(dataNew);
  // What writers killed before their rename left beside their files goes.
  zoSweepStaleTemps(s.m_strTarget);
  return ZO_FILE_OK;
}

int CFileTransaction::fnReadOnly(LPCSTR pszPath) {
  Close();
  if (pszPath == NULL || *pszPath == '\0') return ZO_FILE_BADARG;
  try {
    if (m_pImpl == NULL) m_pImpl = new Impl;
    Impl& s = *m_pImpl;
    s.m_strTarget = zoPosixPath(pszPath);
    const std::string& strPath = s.m_strTarget;
    if (strPath.back() == '/') {
      zoSysNoteFailure(ZO_SYS_STAT, EISDIR, strPath.c_str());
      return ZO_FILE_ISDIR;
    }
    int fd = zoSysOpen(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return ZO_FILE_OK;
      return zoFileErrnoResult(errno);
    }
    struct stat st;
    int nResult = ZO_FILE_IO;
    if (zoSysFstat(fd, &st) == 0) {
      if (S_ISREG(st.st_mode))
        nResult = zoReadAll(fd, static_cast<size_t>(st.st_size), &s.m_data);
      else if (S_ISDIR(st.st_mode))
        nResult = ZO_FILE_ISDIR;
      if (!S_ISREG(st.st_mode)) zoSysNoteFailure(ZO_SYS_STAT, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, strPath.c_str());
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
    zoSysNoteFailure(-1, ENOMEM, NULL);
    return ZO_FILE_NOMEM;
  }
}
