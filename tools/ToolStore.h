// tools/ToolStore.h — CzoToolStore, the store as the tool drives it.
//
// A host points a store at a file with fnLoad and the data-file path rule,
// which cannot name every path (it always inserts "N" between its two
// texts). The tool opens any path instead, through the store's protected
// members, as a derived class may: it sets the path, the back end and the
// pending load itself, and then lets the store's own procedures read and
// write the file, so every rule of the store applies. Auto-save is off: the
// tool saves explicitly and reports the result.
#ifndef ZOUNDATA_TOOLS_TOOLSTORE_H_
#define ZOUNDATA_TOOLS_TOOLSTORE_H_

#include "zoUnData.h"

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
  // 1 when an entry of that kind and name is present.
  BOOL fnHasEntry(int nKind, const CString& strName);
  // Number of entries of that kind.
  int fnGetCount(int nKind);
  // Points a loaded store at another file and back end, keeping every entry
  // at its position; the next fnSave writes them all there.
  void fnRetarget(const CString& strPath, BOOL bUseProfile);
};

#endif  // ZOUNDATA_TOOLS_TOOLSTORE_H_
