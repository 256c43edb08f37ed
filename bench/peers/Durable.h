// bench/peers/Durable.h — the physical limits: whole-file reads and the
// durable replacement of a file, written straight on POSIX.
//
// FnWriteDurable writes the bytes to a temporary file in the same folder,
// fsyncs it, renames it over the target and fsyncs the folder: the least any
// crash-safe whole-file save must do, and what the peers are given on top of
// their own save. FnReadFile reads a file whole; FnSplitLines cuts a text
// into lines without copying. All return false on any failure.
#ifndef ZOUNDATA_BENCH_PEERS_DURABLE_H_
#define ZOUNDATA_BENCH_PEERS_DURABLE_H_

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace zobench {

inline std::string FnFolderOf(const std::string& strPath) {
  size_t n = strPath.rfind('/');
  return n == std::string::npos ? std::string(".") : (n == 0 ? std::string("/") : strPath.substr(0, n));
}

// fsync of the folder that holds strPath, after a rename in it.
inline bool FnSyncFolder(const std::string& strPath) {
  int fd = open(FnFolderOf(strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool bOk = fsync(fd) == 0;
  close(fd);
  return bOk;
}

// fsync of an existing file, then rename over the target and folder fsync.
inline bool FnSyncAndRename(const std::string& strTemp, const std::string& strPath) {
  int fd = open(strTemp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool bOk = fsync(fd) == 0;
  close(fd);
  if (!bOk || rename(strTemp.c_str(), strPath.c_str()) != 0) return false;
  return FnSyncFolder(strPath);
}

// Writes pData to strPath by atomic, durable replacement.
inline bool FnWriteDurable(const std::string& strPath, const char* pData, size_t nSize) {
  std::string strTemp = strPath + ".tmp";
  int fd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t nDone = 0;
  while (nDone < nSize) {
    ssize_t n = write(fd, pData + nDone, nSize - nDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      unlink(strTemp.c_str());
      return false;
    }
    nDone += static_cast<size_t>(n);
  }
  bool bOk = fsync(fd) == 0;
  bOk = close(fd) == 0 && bOk;
  if (!bOk || rename(strTemp.c_str(), strPath.c_str()) != 0) {
    unlink(strTemp.c_str());
    return false;
  }
  return FnSyncFolder(strPath);
}

inline bool FnWriteDurable(const std::string& strPath, const std::string& str) {
  return FnWriteDurable(strPath, str.data(), str.size());
}

// Reads the whole file into str.
inline bool FnReadFile(const std::string& strPath, std::string& str) {
  int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  str.resize(static_cast<size_t>(st.st_size));
  size_t nDone = 0;
  while (nDone < str.size()) {
    ssize_t n = read(fd, &str[nDone], str.size() - nDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    nDone += static_cast<size_t>(n);
  }
  close(fd);
  str.resize(nDone);
  return nDone == static_cast<size_t>(st.st_size);
}

// Cuts str into its lines (LF or CRLF ends), without the ends.
inline void FnSplitLines(const std::string& str, std::vector<std::string_view>& arrLines) {
  arrLines.clear();
  const char* p = str.data();
  const char* pEnd = p + str.size();
  while (p < pEnd) {
    const char* pLf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(pEnd - p)));
    const char* pLineEnd = pLf ? pLf : pEnd;
    const char* pTextEnd = (pLineEnd > p && pLineEnd[-1] == '\r') ? pLineEnd - 1 : pLineEnd;
    arrLines.emplace_back(p, static_cast<size_t>(pTextEnd - p));
    p = pLf ? pLf + 1 : pEnd;
  }
}

inline size_t FnFileSize(const std::string& strPath) {
  struct stat st;
  return stat(strPath.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

}  // namespace zobench

#endif  // ZOUNDATA_BENCH_PEERS_DURABLE_H_
