// tools/ToolSupport.h — what every command of the zoundata tool shares: the
// exit statuses, the error that ends a command, the back-end choice, the
// rules for numbers and texts, and the way bytes are shown in tables and in
// JSON.
//
// A command builds its whole output in memory and returns it; main prints it
// only when the command succeeded. A command that fails throws CToolError,
// which main turns into one line on standard error and the error's status,
// so a failure never leaves half a table on standard output.
#ifndef ZOUNDATA_TOOLS_TOOLSUPPORT_H_
#define ZOUNDATA_TOOLS_TOOLSUPPORT_H_

#include <string>

#include <nlohmann/json.hpp>

// Exit statuses, the same in every command, so that a script can branch on
// them.
enum {
  ZO_EXIT_OK = 0,          // the command did what was asked
  ZO_EXIT_ABSENT = 1,      // the name is absent (for a command that only reads, the file too)
  ZO_EXIT_USAGE = 2,       // the command line, or the input it names, is wrong
  ZO_EXIT_UNREADABLE = 3,  // the file cannot be read as a store (or check found faults)
  ZO_EXIT_BUSY = 4,        // another process held the file's lock for all of the wait
  ZO_EXIT_REFUSED = 5,     // the change was refused or could not be written (or memory or output failed)
};

// The back end of a store file, as asked for on the command line or found.
enum EBackEnd {
  BACKEND_DETECT,     // neither --ini nor --container: look at the file
  BACKEND_CONTAINER,  // a container file of the storage library
  BACKEND_INI,        // a plain INI file
};

// Ends a command: the status to exit with and the one-line message. The
// message names the file first when there is one ("FILE: cause").
class CToolError {
 public:
  CToolError(int nStatus, const std::string& strMessage) : m_nStatus(nStatus), m_strMessage(strMessage) {}
  CToolError(int nStatus, const std::string& strFile, const std::string& strCause)
      : m_nStatus(nStatus), m_strMessage(strFile + ": " + strCause) {}

  int m_nStatus;             // exit status
  std::string m_strMessage;  // what went wrong, on one line
};

// The kind names of the command line, by kind number, and back.
extern const char* const g_apszKindNames[4];
// Kind number of "int", "string", "int-list" or "string-list"; -1 otherwise.
int gfnKindFromName(const std::string& strKind);

// The name of a back end for messages and tables: "container" or "INI".
const char* gfnBackEndName(EBackEnd eBackEnd);

// Bytes in double quotes for a table: printable bytes as they are (bytes of
// 0x80 and above too, so text in the terminal's code page reads), '"' and
// '\' escaped, control bytes as \n, \r, \t or \xNN. Never spans two lines.
std::string gfnQuote(const std::string& str);

// Bytes as JSON: a string when they are valid UTF-8, otherwise an object
// {"hex": "..."} holding every byte as two lower-case hex digits, so that
// no byte is lost or replaced.
nlohmann::ordered_json gfnJsonText(const std::string& str);

// The bytes a JSON value stands for: a string, or {"hex": "..."} as
// gfnJsonText writes bytes that are not UTF-8. Throws CToolError (usage)
// naming strWhere for anything else.
std::string gfnBytesFromJson(const nlohmann::ordered_json& j, const std::string& strWhere);

// Refuses a path that the library would rewrite (on POSIX '\' becomes
// '/', '*' becomes '_'; on Windows a wildcard '*' or '?') or that is empty:
// usage error naming the path.
void gfnCheckToolPath(const std::string& strPath);

// Parses a whole decimal 32-bit int (an optional sign, then digits: no
// blanks, no other base, no trailing bytes, not empty). Values, indexes and
// counts of seconds all parse by this one rule.
bool gfnParseInt(const std::string& strText, int& nValue);

// The text with ASCII letters in lower case, as the INI engine matches names.
std::string gfnLowerAscii(std::string str);

// Why the back end would not give the text back as written ("holds a line
// break", ...), or empty when it would. The container cuts a text at its
// first NUL byte (names and values are zero-terminated on their way in); an
// INI file also loses line breaks, blanks at either end and enclosing
// quotes. bListName: the text is a list's name, which becomes part of INI
// keys and so may not hold '=' either. A NUL byte is named by its offset.
std::string gfnCannotCarry(EBackEnd eBackEnd, const std::string& strText, bool bListName);

// True when the bytes match the glob pattern: '*' any run of bytes, '?' any
// one byte, [abc], [a-z] and [!abc] a byte of (or not of) the set, '\' takes
// the next byte as it is. Bytes are compared exactly. Takes time in
// proportion to the lengths' product at most (no backtracking blow-up).
bool gfnGlobMatch(const std::string& strPattern, const std::string& strText);

// True when something (a file, a folder) exists at the path.
bool gfnPathExists(const std::string& strPath);

// Size in bytes of the file at the path; -1 when it cannot be examined.
long long gfnFileSize(const std::string& strPath);

#endif  // ZOUNDATA_TOOLS_TOOLSUPPORT_H_
