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

// One change a command makes: a value set, elements appended, or (import)
// a list replaced whole.
struct SToolChange {
  int nKind = 0;                      // kind number
  std::string strName;                // the entry's name
  std::vector<int> arrInts;           // kinds 0 and 2: the value or the elements
  std::vector<std::string> arrTexts;  // kinds 1 and 3: the value or the elements
  bool bReplaceList = false;          // a list: removed first, so it holds exactly these elements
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
  // entry and why (the INI back end's precise reason for a text).
  void fnApply(const std::string& strFile, EBackEnd eBackEnd, const SToolChange& change);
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
  // Takes the lock of strFile, waiting as long as a save waits for it; ends
  // the command with "busy: another process holds it" when it is not had,
  // and with the cause when the lock cannot be taken at all. bMakeFolders:
  // the command makes the file, so the folders it goes in are made first.
  void fnTake(const std::string& strFile, bool bMakeFolders);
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

#endif  // ZOUNDATA_TOOLS_TOOLSTORE_H_
