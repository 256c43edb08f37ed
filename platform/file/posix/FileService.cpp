// platform/file/posix/FileService.cpp — the file transaction: lock and read whole,
// then replace atomically, or put the old state back.
//
// The lock is an exclusive flock on the file itself, or while the file does
// not exist on its name lock beside it (on its folder where none can be
// made: one the caller may not write); after taking it the path is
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
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "FileImpl.h"
#include "FileKeep.h"
#include "PathInternal.h"
#include "SysPosix.h"

int zoReadAll(int fd, size_t nHint, CFileBytes* pData) {
  return zoReadAllFrom(
      nHint, pData,
      [](void* pContext, char* p, size_t n) {
        return static_cast<long>(zoSysRead(*static_cast<const int*>(pContext), p, n));
      },
      &fd);
}

namespace {

// Symbolic links followed at most, as the kernel does.
const int kMaxLinks = 40;
// Lock attempts at most after the file changed under a lock just taken.
const int kMaxRelocks = 10000;

// The name of no absent file, for the lock of a file.
const std::string kNoName;

// TRUE when the link stLink describes, in the folder of strLink, may be
// followed, as the kernel's protected-links rule has it: a link in a sticky
// folder that anyone may write (a shared /tmp) is followed only when it
// belongs to the caller or to the folder's owner, so that another user
// cannot plant a link there that makes our save replace a file of his
// choosing. Links in any other folder are followed.
bool sfnMayFollow(const std::string& strLink, const struct stat& stLink) {
  struct stat stFolder;
  if (zoSysStat(zoFolderOf(strLink).c_str(), &stFolder) != 0) return false;
  const bool bShared = (stFolder.st_mode & S_ISVTX) != 0 && (stFolder.st_mode & S_IWOTH) != 0;
  return !bShared || stLink.st_uid == geteuid() || stLink.st_uid == stFolder.st_uid;
}

// Follows symbolic links from strPath to the path of the final target (which
// need not exist). ZO_FILE_OK or a failure result; ZO_FILE_ACCESS for a link
// sfnMayFollow refuses.
int sfnResolveLinks(const std::string& strPath, std::string* pstrTarget) {
  std::string strCur = strPath;
  for (int i = 0; i <= kMaxLinks; ++i) {
    struct stat st;
    if (zoSysLstat(strCur.c_str(), &st) != 0) {
      if (errno == ENOENT) break;  // a missing file (or a dangling link's target)
      return zoFileErrnoResult(errno);
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (!sfnMayFollow(strCur, st)) {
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

// Nanoseconds since 1970 of a file time.
int64_t sfnNanoseconds(const struct timespec& ts) {
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + static_cast<int64_t>(ts.tv_nsec);
}

// How fine the file's times are, as far as their values show it: the
// largest power of ten of nanoseconds that divides both; two seconds (the
// coarsest of the file systems in use) when both fall on a whole second.
int64_t sfnGranularity(const struct stat& st) {
  const long nMod = st.st_mtim.tv_nsec, nChange = st.st_ctim.tv_nsec;
  if (nMod == 0 && nChange == 0) return 2000000000;
  int64_t nStep = 1;
  while (nStep < 100000000 && nMod % (nStep * 10) == 0 && nChange % (nStep * 10) == 0) nStep *= 10;
  return nStep;
}

}  // namespace

int64_t zoCoarseNow() {
  struct timespec tsNow;
  return clock_gettime(CLOCK_REALTIME_COARSE, &tsNow) == 0 ? sfnNanoseconds(tsNow) : 0;
}

void zoStampOf(const struct stat& st, int64_t nClockBefore, CFileStamp* pStamp) {
  pStamp->m_nVolume = static_cast<uint64_t>(st.st_dev);
  pStamp->m_nFile = static_cast<uint64_t>(st.st_ino);
  pStamp->m_nSize = static_cast<uint64_t>(st.st_size);
  pStamp->m_nModified = sfnNanoseconds(st.st_mtim);
  pStamp->m_nChanged = sfnNanoseconds(st.st_ctim);
  // A file's times come from the clock the kernel reads in ticks (the
  // coarse clock), cut to the file system's granularity: a change made
  // after the stat gets times of at least the clock's reading just before
  // it. So when both times lie a granule before that reading, any later
  // change shows in them; a time within the granule of it could be shared
  // by a change still to come in the same tick, and the stamp is racy: only
  // the bytes tell (as git treats its index's racily clean entries).
  const int64_t nNewest = pStamp->m_nModified > pStamp->m_nChanged ? pStamp->m_nModified : pStamp->m_nChanged;
  pStamp->m_bRacy = nNewest + sfnGranularity(st) >= nClockBefore;
  pStamp->m_bValid = true;
}

bool zoStampMatches(const CFileStamp& stamp, const struct stat& st) {
  return stamp.m_bValid && stamp.m_nVolume == static_cast<uint64_t>(st.st_dev) &&
         stamp.m_nFile == static_cast<uint64_t>(st.st_ino) && stamp.m_nSize == static_cast<uint64_t>(st.st_size) &&
         stamp.m_nModified == sfnNanoseconds(st.st_mtim) && stamp.m_nChanged == sfnNanoseconds(st.st_ctim);
}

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

bool zoNamesFolder(const std::string& strPath) { return strPath.back() == '/'; }

int CFileTransaction::fnOpen(LPCSTR pszTarget, int nWaitMs) {
  const std::string strPath = pszTarget;
  int nResult = sfnResolveLinks(strPath, &m_pImpl->m_strTarget);
  if (nResult != ZO_FILE_OK) return nResult;
  const CLockDeadline deadline = {
      nWaitMs < 0, std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs < 0 ? 0 : nWaitMs)};
  // Each attempt locks the file, or its folder when it is absent, and
  // tries again when the path no longer names what it locked.
  for (int nTry = 0; nTry < kMaxRelocks; ++nTry) {
    // The target is no link (the links were followed above): a link
    // planted there since is not followed.
    int fd = zoSysOpen(m_pImpl->m_strTarget.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0)
      nResult = m_pImpl->fnOpenExisting(fd, deadline);
    else if (errno == ENOENT)
      nResult = m_pImpl->fnOpenAbsent(deadline);
    else
      return errno == ELOOP ? ZO_FILE_ACCESS : zoFileErrnoResult(errno);
    if (nResult != Impl::kRetry) return nResult;
  }
  zoSysNoteFailure(ZO_SYS_LOCK, EWOULDBLOCK, m_pImpl->m_strTarget.c_str());  // swapped under every lock taken
  return ZO_FILE_BUSY;
}

BOOL CFileTransaction::Impl::fnJoinHost(int fd, bool bFolder, const char* pszName) {
  struct stat st;
  if (zoSysFstat(fd, &st) != 0) return FALSE;
  const CLockKey key(st.st_dev, st.st_ino);
  std::lock_guard<std::mutex> guard(g_zoMutexShared);
  for (const CSharedLock& shared : g_zoArrShared) {
    if (shared.m_nPid != getpid() || shared.m_idThread != std::this_thread::get_id()) continue;
    const Impl& host = *shared.m_pHost->m_pImpl;
    if (!host.m_bLocked || host.m_keyLock != key || host.m_bFolderLock != bFolder ||
        (bFolder && host.m_strName != pszName))
      continue;
    m_pHost = shared.m_pHost;
    m_bLocked = true;
    return TRUE;
  }
  return FALSE;
}

int CFileTransaction::Impl::fnLockOrJoin(int fd, bool bFolder, const CLockDeadline& deadline) {
  Impl& s = *this;
  const std::string& strName = bFolder ? s.m_strName : kNoName;
  // The lock this thread holds and shares: no lock of our own.
  if (g_zoSharedCount.load() > 0 && fnJoinHost(fd, bFolder, strName.c_str())) {
    zoSysClose(fd);
    return kJoined;
  }
  int fdHeld = -1, nResult = ZO_FILE_IO;
  try {
    nResult = zoTakeLock(fd, bFolder, strName, deadline, &s.m_keyLock, &fdHeld);
  } catch (std::bad_alloc&) {
    zoSysClose(fd);
    throw;
  }
  if (nResult != ZO_FILE_OK) return nResult;
  // A folder this thread holds locked already keeps its own descriptor.
  if (fdHeld != fd) zoSysClose(fd);
  s.m_fdLock = fdHeld;
  s.m_bFolderLock = bFolder;
  return ZO_FILE_OK;
}

int CFileTransaction::Impl::fnOpenExisting(int fd, const CLockDeadline& deadline) {
  Impl& s = *this;
  const char* pszTarget = s.m_strTarget.c_str();
  struct stat stFd, stPath;
  const bool bStat = zoSysFstat(fd, &stFd) == 0;
  if (!bStat || !S_ISREG(stFd.st_mode)) {
    const bool bDir = bStat && S_ISDIR(stFd.st_mode);
    if (bStat) zoSysNoteFailure(ZO_SYS_STAT, bDir ? EISDIR : EINVAL, pszTarget);  // not a file
    zoSysClose(fd);
    return bDir ? ZO_FILE_ISDIR : ZO_FILE_IO;
  }
  int nResult = fnLockOrJoin(fd, false, deadline);
  if (nResult == kJoined) return ZO_FILE_OK;
  if (nResult != ZO_FILE_OK) {
    zoSysClose(fd);
    return nResult;
  }
  // A replacement by the previous holder leaves us holding the old inode.
  if (zoSysLstat(pszTarget, &stPath) != 0) {
    const int nErrno = errno;
    s.fnDropLock();
    return nErrno == ENOENT ? kRetry : zoFileErrnoResult(nErrno);
  }
  if (stPath.st_dev != stFd.st_dev || stPath.st_ino != stFd.st_ino) {
    s.fnDropLock();
    return kRetry;
  }
  const int64_t nClock = zoCoarseNow();
  if (zoSysFstat(fd, &stFd) != 0) {
    s.fnDropLock();
    return ZO_FILE_IO;
  }
  s.m_nMode = stFd.st_mode & 07777;
  // The file as the caller kept it: nothing to read. A racy stamp is
  // confirmed by the bytes, read as ever and compared.
  const bool bSame = s.m_pCheck != NULL && zoStampMatches(*s.m_pCheck, stFd);
  if (bSame && !s.m_pCheck->m_bRacy) {
    s.m_stamp = *s.m_pCheck;
    s.m_bUnchanged = true;
    s.m_bExisted = true;
    s.m_bLocked = true;
    return ZO_FILE_OK;
  }
  if (bSame) {
    const int nSame = zoReadSameAs(
        s.m_pKept, s.m_nKept, static_cast<size_t>(stFd.st_size), &s.m_data,
        [](void* pContext, char* p, size_t n) {
          return static_cast<long>(zoSysRead(*static_cast<const int*>(pContext), p, n));
        },
        &fd);
    nResult = nSame < 0 ? nSame : ZO_FILE_OK;
    s.m_bUnchanged = nSame == 1;
  } else {
    nResult = zoReadAll(fd, static_cast<size_t>(stFd.st_size), &s.m_data);
  }
  if (nResult != ZO_FILE_OK) {
    s.fnDropLock();
    s.m_data.fnClear();
    return nResult;
  }
  // The stamp of what was read: a writer that ignores the lock and changes
  // the file during the read gives it times after the clock's reading.
  const size_t nRead = s.m_bUnchanged ? s.m_nKept : s.m_data.m_nSize;
  if (static_cast<size_t>(stFd.st_size) == nRead) zoStampOf(stFd, nClock, &s.m_stamp);
  if (s.m_bUnchanged && !s.m_stamp.m_bValid) {
    // Kept bytes without a stamp of their own are no use to the caller.
    s.m_bUnchanged = false;
    s.m_data.fnAssign(s.m_pKept, s.m_nKept);
  }
  s.m_bExisted = true;
  s.m_bLocked = true;
  return ZO_FILE_OK;
}

namespace {

// Removes the name lock at strLock, open as fd, when this process can take
// its lock at once and the name still names it: what an Open that failed
// before it held the lock leaves. Never throws.
void sfnRemoveUnheldNameLock(const std::string& strLock, int fd) {
  struct stat stFd, stPath;
  if (zoSysFlock(fd, LOCK_EX | LOCK_NB) == 0 && zoSysFstat(fd, &stFd) == 0 &&
      zoSysLstat(strLock.c_str(), &stPath) == 0 && stPath.st_dev == stFd.st_dev && stPath.st_ino == stFd.st_ino)
    zoSysUnlink(strLock.c_str());
}

}  // namespace

int CFileTransaction::Impl::fnOpenAbsent(const CLockDeadline& deadline) {
  Impl& s = *this;
  // No file: lock a file of its name's own beside it (its name lock, made
  // when it is not there), so that writers of the folder's other files never
  // wait for this one, and check that the file is still absent. A folder
  // where no name lock can be made (one the caller may not write) is locked
  // itself instead: no file can be made there anyway.
  std::string strLock = zoNameLockPath(s.m_strTarget);
  const int fdName =
      zoSysOpen(strLock.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fdName >= 0) return fnOpenNameLock(fdName, strLock.c_str(), deadline);
  if (errno == ELOOP) return ZO_FILE_ACCESS;  // a link planted there
  if (errno != EACCES && errno != EPERM && errno != EROFS) {
    // As the folder's own open would: a missing folder is named as such.
    const int nErrno = errno;
    zoSysNoteFailure(ZO_SYS_OPEN, nErrno, zoFolderOf(s.m_strTarget).c_str());
    return zoFileErrnoResult(nErrno);
  }
  // This thread may hold the folder's lock already, for another absent
  // file: then that lock serves this one too.
  int fd = zoSysOpen(zoFolderOf(s.m_strTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return zoFileErrnoResult(errno);
  try {
    s.m_strName = zoNameOf(s.m_strTarget);
  } catch (std::bad_alloc&) {
    zoSysClose(fd);
    throw;
  }
  const int nResult = fnLockOrJoin(fd, true, deadline);
  if (nResult == kJoined) return ZO_FILE_OK;
  if (nResult != ZO_FILE_OK) {
    zoSysClose(fd);
    return nResult;
  }
  return fnStillAbsent();
}

int CFileTransaction::Impl::fnOpenNameLock(int fd, const char* pszLock, const CLockDeadline& deadline) {
  Impl& s = *this;
  const std::string strLock = pszLock;
  struct stat stFd, stPath;
  const bool bStat = zoSysFstat(fd, &stFd) == 0;
  if (!bStat || !S_ISREG(stFd.st_mode)) {
    if (bStat) {
      zoSysNoteFailure(ZO_SYS_STAT, EINVAL, strLock.c_str());  // something else by that name
    } else {
      sfnRemoveUnheldNameLock(strLock, fd);
    }
    zoSysClose(fd);
    return ZO_FILE_IO;
  }
  const int nResult = fnLockOrJoin(fd, false, deadline);
  if (nResult == kJoined) return ZO_FILE_OK;
  if (nResult != ZO_FILE_OK) {
    // Not had: left to its holder, or removed when no one holds it.
    if (nResult != ZO_FILE_BUSY) sfnRemoveUnheldNameLock(strLock, fd);
    zoSysClose(fd);
    return nResult;
  }
  // Its holder before may have removed it (its file made, or its transaction
  // ended) while this one waited: the name is then another's, or none.
  const bool bNamed = zoSysLstat(strLock.c_str(), &stPath) == 0;
  if (!bNamed || stPath.st_dev != stFd.st_dev || stPath.st_ino != stFd.st_ino) {
    const int nErrno = errno;
    if (bNamed || nErrno == ENOENT) {
      s.fnDropLock();
      return kRetry;
    }
    // The name could not be looked at: still held, the lock goes when it
    // is found to be this one.
    if (zoSysLstat(strLock.c_str(), &stPath) == 0 && stPath.st_dev == stFd.st_dev && stPath.st_ino == stFd.st_ino)
      zoSysUnlink(strLock.c_str());
    s.fnDropLock();
    return zoFileErrnoResult(nErrno);
  }
  s.m_strNameLock = strLock;
  return fnStillAbsent();
}

int CFileTransaction::Impl::fnStillAbsent() {
  Impl& s = *this;
  struct stat stPath;
  if (zoSysStat(s.m_strTarget.c_str(), &stPath) == 0) {
    s.fnDropLock();  // made by another holder meanwhile
    return kRetry;
  }
  if (errno != ENOENT) {
    const int nErrno = errno;
    s.fnDropLock();
    return zoFileErrnoResult(nErrno);
  }
  s.m_bLocked = true;
  return ZO_FILE_OK;
}

namespace {

// ZO_FILE_OK when the caller may write the existing file at strTarget, of
// permission bits nMode: a file no one may write (no write bit at all, as a
// read-only file on Windows) is not replaced even by a caller the kernel
// would let write it, and any other only when the kernel lets the caller
// open it for writing, as the profile write of one key would. The rename
// of a replacement needs the folder alone, so this is asked first.
int sfnMayReplace(const std::string& strTarget, mode_t nMode) {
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
  // Whatever happens, the stamp of the bytes read no longer says what the
  // transaction holds or the disk keeps; a commit that succeeds takes a new one.
  s.m_stamp = CFileStamp();
  const char* p = dataNew.fnData();
  const size_t nSize = dataNew.m_nSize;
  if (s.m_bExisted) {
    const int nMay = sfnMayReplace(s.m_strTarget, s.m_nMode);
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
    // The old bytes are the ones read, or the caller's when the open found
    // them unchanged and read nothing.
    int fdOld = -1, nIgnored;
    struct stat stOld;
    const char* pOld = s.m_bUnchanged ? s.m_pKept : s.m_data.fnData();
    const size_t nOld = s.m_bUnchanged ? s.m_nKept : s.m_data.m_nSize;
    if (s.m_bExisted) {
      if (zoReplace(s.m_strTarget, pOld, nOld, true, &nMode, &fdOld, &stOld, &nIgnored) != ZO_REPLACE_FAILED) {
        zoSysClose(fdNew);
        s.fnMoveLock(mapSpare, fdOld, stOld);
        return ZO_FILE_IO;  // the old file is back, and what the open held stands
      }
    } else if (zoSysUnlink(s.m_strTarget.c_str()) == 0) {
      zoSyncFolder(s.m_strTarget);
      zoSysClose(fdNew);  // the name (or folder) lock is still ours
      return ZO_FILE_IO;
    }
    s.fnMoveLock(mapSpare, fdNew, stNew);
    s.m_bExisted = true;
    s.m_bUnchanged = false;
    s.m_nMode = nMode;
    s.m_data.fnSwap(dataNew);
    return ZO_FILE_UNSURE;
  }
  // The new file, locked before its rename, now carries the lock; a folder
  // lock stays while another transaction of this thread still uses it.
  s.fnMoveLock(mapSpare, fdNew, stNew);
  s.m_nMode = nMode;
  s.m_bExisted = true;
  s.m_bUnchanged = false;
  s.m_data.fnSwap(dataNew);
  // The stamp of the file as written, taken once it is in place and its
  // folder flushed (the rename changed its status time).
  // It costs a stat, taken only for a thread that keeps what it writes.
  struct stat stWritten;
  const int64_t nClock = zoCoarseNow();
  if (zoFileKeepOfThread() != NULL && zoSysFstat(fdNew, &stWritten) == 0 &&
      static_cast<size_t>(stWritten.st_size) == s.m_data.m_nSize)
    zoStampOf(stWritten, nClock, &s.m_stamp);
  // What writers killed before their rename left beside their files goes.
  zoSweepStaleTemps(s.m_strTarget);
  return ZO_FILE_OK;
}

int zoReadFile(const char* pszPath, CFileBytes* pData, CFileStamp* pStamp) {
  int fd = zoSysOpen(pszPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ZO_FILE_ABSENT : zoFileErrnoResult(errno);
  struct stat st;
  int nResult = ZO_FILE_IO;
  try {
    const int64_t nClock = zoCoarseNow();
    if (zoSysFstat(fd, &st) == 0) {
      if (S_ISREG(st.st_mode)) {
        nResult = zoReadAll(fd, static_cast<size_t>(st.st_size), pData);
        if (nResult == ZO_FILE_OK && pStamp != NULL && static_cast<size_t>(st.st_size) == pData->m_nSize)
          zoStampOf(st, nClock, pStamp);
      } else if (S_ISDIR(st.st_mode))
        nResult = ZO_FILE_ISDIR;
      if (!S_ISREG(st.st_mode)) zoSysNoteFailure(ZO_SYS_STAT, S_ISDIR(st.st_mode) ? EISDIR : EINVAL, pszPath);
    }
  } catch (std::bad_alloc&) {
    zoSysClose(fd);
    throw;
  }
  zoSysClose(fd);
  return nResult;
}
