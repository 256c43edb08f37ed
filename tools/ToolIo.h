// tools/ToolIo.h — the tool's standard streams, written and read with every
// failure seen.
//
// Output goes to the descriptors with write(2), each byte accounted for: a
// short or failed write (a full disk, a closed pipe, a closed descriptor)
// is reported to the caller, never lost in a buffer. At start the tool
// makes sure descriptors 0, 1 and 2 are open (on /dev/null when they were
// closed), so no file it opens later can take their place and receive its
// output; a standard output that was closed at start then fails every
// non-empty write. Standard input given as "-" for a FILE is copied into a
// temporary file that the commands read like any other and that is removed
// when its owner goes.
#ifndef ZOUNDATA_TOOLS_TOOLIO_H_
#define ZOUNDATA_TOOLS_TOOLIO_H_

#include <string>

// Call first in main: opens /dev/null on any of descriptors 0, 1 and 2
// that is closed, and remembers which were.
void gfnGuardStandardStreams();

// Writes every byte to standard output. An empty string always succeeds.
// False with the cause in strWhy ("standard output is closed", "no space
// left on device", ...) when not every byte got there.
bool gfnWriteStdout(const std::string& str, std::string& strWhy);

// Writes to standard error, as much as it takes; a failure there has
// nowhere else to go.
void gfnWriteStderr(const std::string& str);
// The same for a fixed text, without allocating (for the out-of-memory message).
void gfnWriteStderr(const char* psz);

// True when standard error is a terminal (for progress reports).
bool gfnStderrIsTerminal();

// True when standard input was closed at start.
bool gfnStdinWasClosed();

// Reads the whole of standard input into str. False with the cause in
// strWhy on a read error.
bool gfnReadStdin(std::string& str, std::string& strWhy);

// Standard input copied into a temporary file, for a FILE given as "-".
class CStdinFile {
 public:
  CStdinFile() {}
  ~CStdinFile();  // removes the file
  CStdinFile(const CStdinFile&) = delete;
  CStdinFile& operator=(const CStdinFile&) = delete;

  // Copies all of standard input; throws CToolError when it cannot (usage
  // for a closed standard input).
  void fnCopy();
  const std::string& fnPath() const { return m_strPath; }

 private:
  std::string m_strPath;  // the temporary file; empty until copied
};

// The name a message gives a FILE: "standard input" for "-".
std::string gfnShownName(const std::string& strFile);

#endif  // ZOUNDATA_TOOLS_TOOLIO_H_
