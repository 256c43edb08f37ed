// tools/ToolStore.h — CzoToolStore, the store as the tool drives it, and
// CzoToolFileLock, the lock a changing command holds on its file.
//
// A host points a store at a file with fnLoad and the data-file path rule,
// which cannot name every path (it always inserts "N" between its two
// texts). The tool opens any path instead, through the store's protected
// members, as a derived class may: it sets the path, the back end and the
// pending load itself, and then lets the store's own procedures read and
// write the file, so every rule of the store applies. Auto-save is off: the
// tool saves explicitly and reports the result. The fn...OrThrow members
// end the command with a CToolError that names the file and the cause.
#ifndef ZOUNDATA_TOOLS_TOOLSTORE_H_
#define ZOUNDATA_TOOLS_TOOLSTORE_H_

#include <string>
#include <vector>

#include <zoUnData/FileService.h>
#include <zoUnData/zoUnData.h>

#include "ToolSupport.h"

// Bytes between the tool's strings and the library's.
CString gfnToCString(const std::string& str);
std::string gfnToString(const CString& str);

// Makes the folder at strPath and every missing folder above it, through
// the library's folder builder, which takes its paths in Windows form.
void gfnMakeFolders(const std::string& strPath);

// What one change does.
enum EChangeOp {
  CHANGE_SET,      // an int or a string set
  CHANGE_ADD,      // elements appended to a list (made when there is none)
  CHANGE_REPLACE,  // a list replaced whole: removed first, so it holds exactly these elements
  CHANGE_REMOVE,   // an entry removed
};

// One change a command makes.
struct SToolChange {
  EChangeOp eOp = CHANGE_SET;         // what it does
  int nKind = 0;                      // kind number
  std::string strName;                // the entry's name
  std::vector<int> arrInts;           // kinds 0 and 2: the value or the elements
  std::vector<std::string> arrTexts;  // kinds 1 and 3: the value or the elements
  bool bMissingOk = false;            // CHANGE_REMOVE: an absent entry is no failure
};

// How a changing command takes its file.
struct SChangeOptions {
  EBackEnd eBackEnd = BACKEND_DETECT;  // --ini, --container or neither
  bool bParents = false;               // --parents: make the missing folders of the path
  int nWaitMs = 5000;                  // --wait: how long to wait for the file's lock
};

class CzoToolStore : public CzoUndefData {
 public:
  CzoToolStore();

  // Empties the store and points it at strPath (a path without '\' or '*')
  // with the INI back end when bUseProfile is set; a load is pending when
  // something exists at that path. Reads nothing.
  void fnOpenFile(const CString& strPath, BOOL bUseProfile);
  // Reads the file now, when a load is pending: 1 on success (or when the
  // file did not exist), 0 when it could not be read.
  BOOL fnLoadNow();
  // fnOpenFile and fnLoadNow; a file that cannot be read ends the command
  // with what is wrong with it.
  void fnOpenAndLoad(const std::string& strFile, EBackEnd eBackEnd);
  // Makes the change; one the store refuses ends the command, naming the
  // entry and why (the back end's precise reason for a text), with
  // ZO_EXIT_REFUSED; a removal of an absent entry ends it with
  // ZO_EXIT_ABSENT unless the change allows it. strWhere goes before the
  // cause in the message ("line 3: "). False when the change found nothing
  // to do (a removal of an absent entry that the change allows).
  bool fnApply(const std::string& strFile, EBackEnd eBackEnd, const SToolChange& change,
               const std::string& strWhere = std::string());
  // Saves; a failed save ends the command with its cause.
  void fnSaveOrThrow(const std::string& strFile);
  // 1 when an entry of that kind and name is present.
  BOOL fnHasEntry(int nKind, const CString& strName);
  // Number of entries of that kind.
  int fnGetCount(int nKind);
  // Points a loaded store at another file and back end, keeping every entry
  // at its position; the next fnSave writes them all there.
  void fnRetarget(const CString& strPath, BOOL bUseProfile);
};

// The lock of one store file, held by a command that changes it from
// before its load until after its save, so that two commands on one file
// run one after the other and neither loses the other's change. It is the
// lock the store's own load and save take; they run inside it.
class CzoToolFileLock {
 public:
  // Takes the lock of strFile, waiting at most nWaitMs; ends the command
  // with "busy: another process holds it" (ZO_EXIT_BUSY) when it is not had,
  // and with the cause when the lock cannot be taken at all. A missing
  // folder of the path ends it (ZO_EXIT_REFUSED) unless bMakeFolders, which
  // makes the folders first; with bMayBeAbsent it ends it with
  // ZO_EXIT_ABSENT instead (a command that changes only what is there).
  void fnTake(const std::string& strFile, int nWaitMs, bool bMakeFolders, bool bMayBeAbsent = false);
  // The file existed when the lock was taken.
  bool fnExisted() const { return m_hold.Existed() != FALSE; }
  // The file's bytes when the lock was taken.
  const char* fnData() const { return m_hold.GetData(); }
  size_t fnSize() const { return m_hold.GetSize(); }
  // Replaces the file with these bytes, atomically, under the lock.
  int fnCommit(const std::string& strBytes) { return m_hold.Commit(strBytes.data(), strBytes.size()); }

 private:
  CFileTransaction m_hold;  // the lock, shared with the store's own load and save on this thread
};

// A result of the file service in words.
std::string gfnFileResultText(int nResult);

// The cause of the file service's last failure on this thread, in words
// ("permission denied", "no space left on device", ...), or empty.
std::string gfnLastFailureText();

// The exit status that cause calls for: ZO_EXIT_BUSY for a lock not had,
// ZO_EXIT_REFUSED for memory, nDefault for anything else.
int gfnLastFailureStatus(int nDefault);

// Ends the command for a file the file service could not open for reading,
// with the cause it recorded: busy (ZO_EXIT_BUSY), memory (ZO_EXIT_REFUSED)
// or anything else, which the file itself is behind (ZO_EXIT_UNREADABLE).
// A failure it recorded no cause for is one of memory, the one that makes
// no call.
[[noreturn]] void gfnThrowCannotRead(const std::string& strFile);

// Ends the command (ZO_EXIT_REFUSED) when the folder strFile goes in does
// not exist, unless bMakeFolders, which makes it and every folder above.
void gfnNeedFolder(const std::string& strFile, bool bMakeFolders);

#endif  // ZOUNDATA_TOOLS_TOOLSTORE_H_
