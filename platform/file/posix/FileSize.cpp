// platform/file/posix/FileSize.cpp — zoGetFileSize: the size of one file, by stat(2).
#include <sys/stat.h>

#include <new>
#include <string>

#include "FileService.h"
#include "PathInternal.h"
#include "SysPosix.h"

// Gives -1 for a failure of either kind, bad path or exhausted memory, which keeps it apart from
// an empty file's 0.
int64_t zoGetFileSize(LPCSTR pszPath) {
  if (pszPath == NULL || pszPath[0] == '\0') return -1;
  try {
    std::string strPath = zoPosixPath(pszPath);
    struct stat st;
    if (zoSysStat(strPath.c_str(), &st) != 0) return -1;
    // Folders and devices carry an st_size too, but it is no count of file content.
    if (!S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}
