// platform/file/win32/FileSize.cpp — zoGetFileSize on Windows, by
// GetFileAttributesExA.
#include "FileService.h"
#include "SysWin32.h"

int64_t zoGetFileSize(LPCSTR pszPath) {
  if (pszPath == NULL || pszPath[0] == '\0') return -1;
  WIN32_FILE_ATTRIBUTE_DATA attr;
  if (!zoSysFileAttributes(pszPath, &attr)) return -1;
  if ((attr.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(attr.nFileSizeHigh) << 32) | attr.nFileSizeLow);
}
