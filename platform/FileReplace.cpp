// platform/FileReplace.cpp — a file replaced atomically and durably: a
// temporary file in the same folder is written, flushed (fsync), locked and
// renamed over the old one, and the folder is flushed. A crash at any
// instant leaves the old file or the new one; a failure before the rename
// leaves the old one and no temporary file.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

#include "FileInternal.h"
#include "SysInternal.h"

namespace {

// Names tried at most for a temporary file.
const int kMaxTempNames = 100;

// Numbers the temporary files of this process.
std::atomic<unsigned long> g_nTempSerial(0);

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

}  // namespace

int zoReplace(const std::string& strTarget, const char* pData, size_t nSize, bool bKeepMode,
              mode_t* pnMode, int* pfdNew, struct stat* pstNew, int* pnResult) {
  *pnResult = ZO_FILE_IO;
  std::string strFolder = zoFolderOf(strTarget);
  std::string strPrefix = strFolder + "/." + zoNameOf(strTarget) + ".";
  std::string strTemp;
  int fd = -1;
  for (int i = 0; i < kMaxTempNames && fd < 0; ++i) {
    strTemp = strPrefix + std::to_string(static_cast<long>(getpid())) + "." +
              std::to_string(++g_nTempSerial) + ".tmp";
    fd = zoSysOpen(strTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      *pnResult = zoFileErrnoResult(errno);
      return ZO_REPLACE_FAILED;
    }
  }
  if (fd < 0) return ZO_REPLACE_FAILED;

  int fdFolder = -1;
  struct stat st;
  bool bOk = (!bKeepMode || zoSysFchmod(fd, *pnMode & 07777) == 0) && zoSysFstat(fd, &st) == 0 &&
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
