// platform/file/posix/FileReplace.cpp — a file replaced atomically and durably: a
// temporary file in the same folder is written, flushed (fsync), locked and
// renamed over the old one, and the folder is flushed. A crash at any
// instant leaves the old file or the new one; a failure before the rename
// leaves the old one and no temporary file.
//
// A temporary file is locked from the moment it is made until it is renamed
// or removed, and its name carries its writer's process id
// (".<name>.<pid>.<serial>.tmp"): a writer killed in between leaves it
// behind, unlocked, and the next successful replacement in that folder
// removes it (zoSweepStaleTemps), once no process of that id runs; it
// removes an absent file's name lock (".<name>.lock.tmp") no one holds too.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "FileImpl.h"
#include "SysPosix.h"

namespace {

// Names tried at most for a temporary file.
const int kMaxTempNames = 100;

// Numbers the temporary files of this process.
std::atomic<unsigned long> g_nTempSerial(0);

// Writes all n bytes of p to fd.
bool sfnWriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t nDone = zoSysWrite(fd, p, n);
    if (nDone <= 0) return false;
    p += nDone;
    n -= static_cast<size_t>(nDone);
  }
  return true;
}

}  // namespace

int zoReplace(const std::string& strTarget, const char* pData, size_t nSize, bool bKeepMode, mode_t* pnMode,
              int* pfdNew, struct stat* pstNew, int* pnResult) {
  *pnResult = ZO_FILE_IO;
  std::string strFolder = zoFolderOf(strTarget);
  std::string strPrefix = strFolder + "/." + zoNameOf(strTarget) + ".";
  std::string strTemp;
  int fd = -1;
  for (int i = 0; i < kMaxTempNames && fd < 0; ++i) {
    strTemp = strPrefix + std::to_string(static_cast<long>(getpid())) + "." + std::to_string(++g_nTempSerial) + ".tmp";
    fd = zoSysOpen(strTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      *pnResult = zoFileErrnoResult(errno);
      return ZO_REPLACE_FAILED;
    }
  }
  if (fd < 0) return ZO_REPLACE_FAILED;

  // Locked at once, so that a sweep of another writer never takes it for
  // one left behind.
  int fdFolder = -1;
  struct stat st;
  bool bOk = zoSysFlock(fd, LOCK_EX | LOCK_NB) == 0 && (!bKeepMode || zoSysFchmod(fd, *pnMode & 07777) == 0) &&
             zoSysFstat(fd, &st) == 0 && sfnWriteAll(fd, pData, nSize) && zoSysFsync(fd) == 0;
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
    return ZO_REPLACE_FAILED;
  }
  bool bSynced = zoSysDirSync(fdFolder) == 0;
  zoSysClose(fdFolder);
  *pfdNew = fd;
  *pstNew = st;
  if (!bSynced) return ZO_REPLACE_UNSYNCED;
  *pnResult = ZO_FILE_OK;
  return ZO_REPLACE_OK;
}

void zoSyncFolder(const std::string& strPath) {
  int fd = zoSysOpen(zoFolderOf(strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  zoSysDirSync(fd);
  zoSysClose(fd);
}

namespace {

// The suffix of an absent file's name lock.
const char kNameLockSuffix[] = ".lock.tmp";

// TRUE when pszName is a name lock's (".<name>.lock.tmp").
bool sfnIsNameLock(const char* pszName) {
  const size_t nName = strlen(pszName), nSuffix = sizeof kNameLockSuffix - 1;
  return pszName[0] == '.' && nName > nSuffix + 1 && strcmp(pszName + nName - nSuffix, kNameLockSuffix) == 0;
}

// Removes the stale temporary files among the entries of pDir, the folder
// strFolder.
void sfnSweep(DIR* pDir, const std::string& strFolder) {
  const pid_t nSelf = getpid();
  while (struct dirent* pEntry = readdir(pDir)) {
    // A name lock is stale when no one holds it: a writer that takes one
    // checks after locking that its name still names it.
    const bool bNameLock = sfnIsNameLock(pEntry->d_name);
    const pid_t nOwner = bNameLock ? 0 : static_cast<pid_t>(zoTempOwner(pEntry->d_name));
    // Our own temporary files are never stale (each is locked, or being
    // made); a process that runs may still be writing one.
    if (!bNameLock && (nOwner <= 0 || nOwner == nSelf || kill(nOwner, 0) == 0 || errno != ESRCH)) continue;
    const std::string strTemp = strFolder + "/" + pEntry->d_name;
    const int fd = zoSysOpen(strTemp.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat stFd, stPath;
    // Removed only while this lock shows that no writer holds it, and only
    // when the name still names the file locked.
    if (zoSysFstat(fd, &stFd) == 0 && S_ISREG(stFd.st_mode) && zoSysFlock(fd, LOCK_EX | LOCK_NB) == 0 &&
        zoSysLstat(strTemp.c_str(), &stPath) == 0 && stPath.st_dev == stFd.st_dev && stPath.st_ino == stFd.st_ino)
      zoSysUnlink(strTemp.c_str());
    zoSysClose(fd);
  }
}

}  // namespace

std::string zoNameLockPath(const std::string& strTarget) {
  return zoFolderOf(strTarget) + "/." + zoNameOf(strTarget) + kNameLockSuffix;
}

void zoSweepStaleTemps(const std::string& strTarget) {
  // It runs after a commit has succeeded, which nothing may turn into a
  // failure: memory that runs out ends the sweep, nothing else.
  DIR* pDir = NULL;
  try {
    const std::string strFolder = zoFolderOf(strTarget);
    pDir = zoSysOpendir(strFolder.c_str());
    if (pDir == NULL) return;
    sfnSweep(pDir, strFolder);
  } catch (std::bad_alloc&) {
  }
  if (pDir != NULL) closedir(pDir);
}
