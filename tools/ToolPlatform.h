// tools/ToolPlatform.h — the few calls of the tool that POSIX and Windows
// spell differently: whether a standard stream is closed, the null device,
// the flags of a plain read, a new name given only if nothing has it, a
// fresh temporary folder, and binary standard streams.
#ifndef ZOUNDATA_TOOLS_TOOLPLATFORM_H_
#define ZOUNDATA_TOOLS_TOOLPLATFORM_H_

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>

#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <direct.h>
#include <io.h>
#include <windows.h>
#undef GetCurrentTime

#include <random>
#else
#include <unistd.h>
#endif

// TRUE when ch separates folders in a path: '/', and on Windows '\\' too.
inline bool gfnIsSeparator(char ch) {
#ifdef _WIN32
  return ch == '/' || ch == '\\';
#else
  return ch == '/';
#endif
}

// Where the last folder separator of strPath is, or std::string::npos.
inline size_t gfnLastSeparator(const std::string& strPath) {
#ifdef _WIN32
  return strPath.find_last_of("/\\");
#else
  return strPath.rfind('/');
#endif
}

// TRUE when the descriptor fd is not open.
inline bool gfnDescriptorClosed(int fd) {
#ifdef _WIN32
  // -1: not open; -2: the process was started without this stream (the
  // run-time's mark for a standard handle that is NULL or invalid).
  const intptr_t h = _get_osfhandle(fd);
  return h == -1 || h == -2 || h == 0;
#else
  return fcntl(fd, F_GETFD) < 0 && errno == EBADF;
#endif
}

// The device that discards what is written and reads as empty.
#ifdef _WIN32
const char ZO_TOOL_NULL_DEVICE[] = "NUL";
// A plain read of a file: bytes as they are, not inherited.
const int ZO_TOOL_READ_FLAGS = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
#else
const char ZO_TOOL_NULL_DEVICE[] = "/dev/null";
const int ZO_TOOL_READ_FLAGS = O_RDONLY | O_CLOEXEC | O_NOCTTY;
#endif

// Gives the file pszFrom the name pszTo only if nothing has it (errno
// EEXIST otherwise): a hard link on POSIX (pszFrom keeps its name), a move
// that replaces nothing on Windows. 0 on success, -1 with errno.
inline int gfnNameNew(const char* pszFrom, const char* pszTo) {
#ifdef _WIN32
  if (MoveFileExA(pszFrom, pszTo, MOVEFILE_WRITE_THROUGH)) return 0;
  const DWORD dwError = GetLastError();
  errno = (dwError == ERROR_ALREADY_EXISTS || dwError == ERROR_FILE_EXISTS) ? EEXIST
          : dwError == ERROR_ACCESS_DENIED                                  ? EACCES
                                                                            : EIO;
  return -1;
#else
  return link(pszFrom, pszTo);
#endif
}

// Makes a new folder named strPrefix followed by six characters of its own
// and gives its name; "" (errno set) when none could be made.
inline std::string gfnMakeTempFolder(const std::string& strPrefix) {
#ifdef _WIN32
  std::random_device random;
  for (int i = 0; i < 100; i++) {
    std::string strName = strPrefix + std::to_string(random() % 1000000);
    if (_mkdir(strName.c_str()) == 0) return strName;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
#else
  std::string strTemplate = strPrefix + "XXXXXX";
  return mkdtemp(&strTemplate[0]) != NULL ? strTemplate : std::string();
#endif
}

// The temporary folder: TMPDIR, else the system's (on Windows with '/').
inline std::string gfnTempFolder() {
  const char* pszTemp = getenv("TMPDIR");
  if (pszTemp != NULL && *pszTemp) return pszTemp;
#ifdef _WIN32
  char sz[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof sz, sz);
  if (n > 0 && n < sizeof sz) {
    // With '/', as the tool's own paths are written.
    std::string str(sz, n);
    for (char& c : str)
      if (c == '\\') c = '/';
    while (str.size() > 1 && str.back() == '/') str.pop_back();
    return str;
  }
  return ".";
#else
  return "/tmp";
#endif
}

// Standard input, output and error pass bytes as they are (Windows would
// turn each "\n" written into "\r\n").
inline void gfnBinaryStandardStreams() {
#ifdef _WIN32
  for (int fd = 0; fd <= 2; fd++) _setmode(fd, _O_BINARY);
#endif
}

#endif  // ZOUNDATA_TOOLS_TOOLPLATFORM_H_
