// platform/os/win32/SysWin32.h — the Win32 calls of the platform's own sources on
// Windows (not installed): thin wrappers over CreateFileA, ReadFile,
// WriteFile, FlushFileBuffers, MoveFileExA, DeleteFileA,
// GetFileAttributesExA, GetFileSizeEx and the wait for a lock, each through
// the test seam of TestSeams.h under the kind of call it stands for (open,
// read, write, fsync, rename, unlink, stat, lock); the run-time's _mkdir is
// zoMkdir (Direct.h), through the same seam (mkdir).
//
// A wrapper that fails, really or by an armed fault, sets errno (the Win32
// error mapped to its errno, or the fault's) and records the call as the
// thread's last failed call, as the POSIX wrappers do. Paths are passed to
// Windows as they are (the system code page; '\\' and '/' both separate).
// zoSysCloseHandle is neither counted nor failed. Thread-safe.
#ifndef ZOUNDATA_PLATFORM_OS_SYSWIN32_H_
#define ZOUNDATA_PLATFORM_OS_SYSWIN32_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef GetCurrentTime

#include "SysCalls.h"

// The errno that stands for a Win32 error.
int zoErrnoOfWin32(DWORD dwError);

// CreateFileA (ZO_SYS_OPEN), shared for reading, writing and deleting, so that
// a file being read can still be replaced. INVALID_HANDLE_VALUE on failure.
HANDLE zoSysCreateFile(const char* pszPath, DWORD dwAccess, DWORD dwDisposition, DWORD dwFlags);
// ReadFile (ZO_SYS_READ): the bytes read, 0 at the end, -1 on failure.
long zoSysReadFile(HANDLE h, void* pBuf, DWORD nCount);
// WriteFile (ZO_SYS_WRITE): the bytes written, -1 on failure.
long zoSysWriteFile(HANDLE h, const void* pBuf, DWORD nCount);
// FlushFileBuffers (ZO_SYS_FSYNC).
BOOL zoSysFlushFile(HANDLE h);
// GetFileSizeEx (ZO_SYS_STAT).
BOOL zoSysFileSize(HANDLE h, int64_t* pnSize);
// GetFileAttributesExA (ZO_SYS_STAT).
BOOL zoSysFileAttributes(const char* pszPath, WIN32_FILE_ATTRIBUTE_DATA* pData);
// MoveFileExA with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
// (ZO_SYS_RENAME; the hook sees pszNew, the path replaced), tried again for
// up to 2 s while a sharing violation (a reader with the old file open)
// bars it; one call of the seam.
BOOL zoSysMoveFile(const char* pszOld, const char* pszNew);
// DeleteFileA (ZO_SYS_UNLINK).
BOOL zoSysDeleteFile(const char* pszPath);
// FindFirstFileA of pszPattern (ZO_SYS_OPENDIR; the hook sees the pattern,
// a failure is not recorded): the search handle, INVALID_HANDLE_VALUE on
// failure (none found: ENOENT).
// Its further names come from FindNextFileA, its end from FindClose.
HANDLE zoSysFindFirstFile(const char* pszPattern, WIN32_FIND_DATAA* pData);
// WaitForSingleObject on a mutex for at most dwWaitMs (ZO_SYS_LOCK): TRUE
// when this thread owns it (also when its last owner ended without releasing
// it); FALSE with errno EWOULDBLOCK when the wait ran out.
BOOL zoSysWaitLock(HANDLE hMutex, DWORD dwWaitMs);
// CloseHandle: not counted, never failed.
void zoSysCloseHandle(HANDLE h);

#endif  // ZOUNDATA_PLATFORM_OS_SYSWIN32_H_
