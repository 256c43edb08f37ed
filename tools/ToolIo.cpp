// tools/ToolIo.cpp — checked writes to the standard streams, standard
// input read whole or copied into a temporary file.
#include "ToolIo.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ToolPlatform.h"

#include "ToolSupport.h"

namespace {

// Moves bytes between the standard descriptors and memory or a temporary file, with plain read and
// write calls repeated after a signal. gfnGuardStandardStreams has to run first: it notes in
// s_abClosed which descriptors were closed and then opens the null device on them. From then on
// only that note tells a closed stream from an open one, so the readers and writers ask it before
// they touch a descriptor.
bool s_abClosed[3] = {false, false, false};  // descriptors 0, 1, 2 were closed at start

// Writes all of str to fd; false with errno set (0 for a write that wrote
// nothing) when it could not.
bool fnWriteAll(int fd, const char* p, size_t n) {
  // A write may take only part: of 10 bytes with 4 taken, p moves on by 4 and n drops to 6.
  while (n > 0) {
    const ssize_t nDone = write(fd, p, n);
    if (nDone < 0 && errno == EINTR) continue;
    if (nDone <= 0) {
      // Clears a stale errno, since callers read 0 as "nothing was written" and any other value as
      // the cause.
      if (nDone == 0) errno = 0;
      return false;
    }
    p += nDone;
    n -= static_cast<size_t>(nDone);
  }
  return true;
}

}  // namespace

void gfnGuardStandardStreams() {
  // Goes upward so that the lower descriptors are already filled when open() looks for the lowest
  // free one.
  for (int fd = 0; fd <= 2; fd++) {
    if (!gfnDescriptorClosed(fd)) continue;
    s_abClosed[fd] = true;
    // open() takes the lowest free descriptor: this one.
    const int fdNull = open(ZO_TOOL_NULL_DEVICE, fd == 0 ? O_RDONLY : O_WRONLY);
    if (fdNull >= 0 && fdNull != fd) {
      dup2(fdNull, fd);
      close(fdNull);
    }
  }
  gfnBinaryStandardStreams();
}

bool gfnWriteStdout(const std::string& str, std::string& strWhy) {
  // Comes before the closed check, so a command without output succeeds even when standard output
  // was closed.
  if (str.empty()) return true;
  if (s_abClosed[1]) {
    strWhy = "standard output is closed";
    return false;
  }
  if (fnWriteAll(1, str.data(), str.size())) return true;
  strWhy = errno == 0 ? std::string("nothing more could be written") : std::string(strerror(errno));
  return false;
}

void gfnWriteStderr(const std::string& str) {
  if (!s_abClosed[2]) fnWriteAll(2, str.data(), str.size());
}

void gfnWriteStderr(const char* psz) {
  if (!s_abClosed[2]) fnWriteAll(2, psz, strlen(psz));
}

bool gfnStderrIsTerminal() { return !s_abClosed[2] && isatty(2); }

bool gfnStdinWasClosed() { return s_abClosed[0]; }

bool gfnReadStdin(std::string& str, std::string& strWhy) {
  str.clear();
  if (s_abClosed[0]) {
    strWhy = "standard input is closed";
    return false;
  }
  char achBuffer[65536];
  for (;;) {
    const ssize_t n = read(0, achBuffer, sizeof achBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      strWhy = std::string("standard input cannot be read: ") + strerror(errno);
      // Bytes read before the error stay in str.
      return false;
    }
    if (n == 0) return true;
    str.append(achBuffer, static_cast<size_t>(n));
  }
}

CStdinFile::~CStdinFile() {
  // The path is set only once mkstemp has made the file, so nothing else is ever unlinked.
  if (!m_strPath.empty()) unlink(m_strPath.c_str());
}

void CStdinFile::fnCopy() {
  if (s_abClosed[0]) throw CToolError(ZO_EXIT_USAGE, "standard input is closed");
  std::string strTemplate = gfnTempFolder() + "/zoundata-stdin-XXXXXX";
  // mkstemp writes the final name over the X's, which is why it gets the string's own buffer.
  const int fd = mkstemp(&strTemplate[0]);
  if (fd < 0)
    throw CToolError(ZO_EXIT_REFUSED,
                     std::string("standard input: no temporary file to copy it into: ") + strerror(errno));
  // Set before the copying starts, so the destructor removes the file also when a throw below cuts
  // the copy short.
  m_strPath = strTemplate;
  char achBuffer[65536];
  for (;;) {
    const ssize_t n = read(0, achBuffer, sizeof achBuffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0 || !fnWriteAll(fd, achBuffer, static_cast<size_t>(n))) {
      // Taken before close(), which may change errno.
      const std::string strWhy = errno == 0 ? std::string("a write wrote nothing") : std::string(strerror(errno));
      close(fd);
      throw CToolError(ZO_EXIT_REFUSED, "standard input could not be copied into a temporary file: " + strWhy);
    }
  }
  // Some file systems report a failed write only at close, so the copy counts as complete only
  // after this.
  if (close(fd) != 0)
    throw CToolError(ZO_EXIT_REFUSED, std::string("standard input could not be copied: ") + strerror(errno));
}

std::string gfnShownName(const std::string& strFile) { return strFile == "-" ? "standard input" : strFile; }
