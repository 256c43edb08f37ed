// tools/ToolStore.cpp — CzoToolStore: the store on an arbitrary path.
#include "ToolStore.h"

#include <errno.h>
#include <string.h>

#include "StoreLayout.h"
#include "ToolPlatform.h"

// Runs the store on a path the caller chooses and turns its failures into CToolError, with an exit
// status and a reason in words. fnOpenAndLoad fills the store, fnApply changes entries in it, and
// fnSaveOrThrow asks for the save, as the constructor turns automatic saving off. The reasons come
// from the library's record of the last file failure, so they are fetched right after the call
// that failed, before other file calls. CzoToolFileLock takes the lock on the file separately, and
// makes a missing folder first when allowed to.
CString gfnToCString(const std::string& str) { return CString(str.data(), static_cast<int>(str.size())); }

std::string gfnToString(const CString& str) { return std::string(static_cast<LPCTSTR>(str), str.GetLength()); }

void gfnMakeFolders(const std::string& strPath) {
  std::string strWindows = strPath;
  // gfnBuildFolders is given backslashes as separators, so "a/b" goes in as "a\b".
  for (char& ch : strWindows) ch = ch == '/' ? '\\' : ch;
  gfnBuildFolders(gfnToCString(strWindows));
}

CzoToolStore::CzoToolStore() { m_bAutoSave = FALSE; }

void CzoToolStore::fnOpenFile(const CString& strPath, BOOL bUseProfile) {
  // Released while m_strFile still names the former file; only then are path and back end
  // switched.
  fnRelease();
  m_strFile = strPath;
  m_bUseProfile = bUseProfile;
  CFileFind find;
  // A file that does not exist leaves no load pending.
  m_bPendingLoad = find.FindFile(m_strFile);
}

BOOL CzoToolStore::fnLoadNow() { return fnInternalLoad(); }

void CzoToolStore::fnOpenAndLoad(const std::string& strFile, EBackEnd eBackEnd) {
  fnOpenFile(gfnToCString(strFile), eBackEnd == BACKEND_INI);
  if (fnLoadNow()) return;
  // Fetched before the layout reader runs, since that opens the file again.
  const std::string strWhy = gfnLastFailureText();
  if (!strWhy.empty()) throw CToolError(gfnLastFailureStatus(ZO_EXIT_UNREADABLE), strFile, "cannot be read: " + strWhy);
  // The layout reader finds the same faults the store's load refuses and
  // names them. When it finds none, the file itself is sound and the load
  // failed for a passing cause.
  gfnReadLayout(strFile, eBackEnd);
  // Reached only when gfnReadLayout returned without throwing. Its result is not needed, only the
  // fact that it found no fault.
  throw CToolError(ZO_EXIT_REFUSED, strFile,
                   "the store could not load it, though it reads as a store (out of memory); nothing was changed");
}

bool CzoToolStore::fnApply(const std::string& strFile, EBackEnd eBackEnd, const SToolChange& change,
                           const std::string& strWhere) {
  const CString strKey = gfnToCString(change.strName);
  const int nKind = change.nKind;
  const std::string strWhat = std::string(g_apszKindNames[nKind]) + " " + gfnQuote(change.strName);
  const bool bIni = eBackEnd == BACKEND_INI;
  if (change.eOp == CHANGE_REMOVE) {
    if (!fnHasEntry(nKind, strKey)) {
      // False tells the caller that nothing changed; each path that carried out a change returns
      // true.
      if (change.bMissingOk) return false;
      throw CToolError(ZO_EXIT_ABSENT, strFile, strWhere + "no " + strWhat + "; nothing was changed");
    }
    const BOOL bRemoved = nKind == 0   ? fnRemoveInt(strKey)
                          : nKind == 1 ? fnRemoveString(strKey)
                          : nKind == 2 ? fnRemoveIntArray(strKey)
                                       : fnRemoveStringArray(strKey);
    if (!bRemoved)
      throw CToolError(ZO_EXIT_REFUSED, strFile,
                       strWhere + "could not remove the " + strWhat + ": out of memory; nothing was changed");
    return true;
  }
  // Refused before anything changes, with the reason the store does not
  // give: a text the back end would not give back as written.
  std::string strWhy = gfnCannotCarry(eBackEnd, change.strName, nKind >= 2);
  // gfnCannotCarry gives the reason, or an empty string when the text can be carried. The first
  // reason found also ends the loop over the texts. All this comes before the removal further
  // down, so a refused replacement still has its old list.
  if (!strWhy.empty()) strWhy = "its name " + strWhy;
  for (size_t j = 0; strWhy.empty() && j < change.arrTexts.size(); j++) {
    const std::string strText = gfnCannotCarry(eBackEnd, change.arrTexts[j], false);
    if (!strText.empty()) strWhy = (nKind == 3 ? "the element " : "its value ") + strText;
  }
  if (!strWhy.empty())
    throw CToolError(ZO_EXIT_REFUSED, strFile,
                     strWhere + "the " + gfnBackEndName(eBackEnd) + " back end cannot carry the " + strWhat + ": " +
                         strWhy + "; nothing was changed");
  BOOL bDone = TRUE;
  if (nKind == 0) {
    // Kinds 0 and 1 need at least one value in the change; at() throws std::out_of_range on an
    // empty list.
    bDone = fnSetInt(strKey, change.arrInts.at(0));
  } else if (nKind == 1) {
    bDone = fnSetString(strKey, gfnToCString(change.arrTexts.at(0)));
  } else {
    if (change.eOp == CHANGE_REPLACE && fnHasEntry(nKind, strKey))
      bDone = nKind == 2 ? fnRemoveIntArray(strKey) : fnRemoveStringArray(strKey);
    // A replacement has removed the old list by now, so the elements start a new one; otherwise
    // they are added to the list that is there. With 1, 2 stored and 3 given, replacing leaves 3
    // and adding leaves 1, 2, 3.
    const size_t nElements = nKind == 2 ? change.arrInts.size() : change.arrTexts.size();
    // Stops at the first failed add. Elements added before it stay in memory, and this method does
    // not save them.
    for (size_t j = 0; bDone && j < nElements; j++)
      bDone = nKind == 2 ? fnArrayAddInt(strKey, change.arrInts[j])
                         : fnArrayAddString(strKey, gfnToCString(change.arrTexts[j]));
  }
  if (bDone) return true;
  // What is left for the INI back end to refuse is a list name that another
  // list's equals but for letter case.
  if (bIni && nKind >= 2)
    throw CToolError(ZO_EXIT_REFUSED, strFile,
                     strWhere + "the INI back end cannot carry the " + strWhat + ": another " + g_apszKindNames[nKind] +
                         "'s name differs from it only in letter case, and an INI file's keys ignore case; nothing "
                         "was changed");
  throw CToolError(ZO_EXIT_REFUSED, strFile,
                   strWhere + "could not change the " + strWhat + ": out of memory; nothing was changed");
}

void CzoToolStore::fnSaveOrThrow(const std::string& strFile) {
  if (fnSave()) return;
  const std::string strWhy = gfnLastFailureText();
  throw CToolError(gfnLastFailureStatus(ZO_EXIT_REFUSED), strFile,
                   "could not be written" + (strWhy.empty() ? "" : ": " + strWhy) + "; the file is unchanged");
}

// fnFindIndex gives a negative index when no entry has the name, so index 0 counts as found.
BOOL CzoToolStore::fnHasEntry(int nKind, const CString& strName) { return fnFindIndex(nKind, strName) >= 0; }

int CzoToolStore::fnGetCount(int nKind) { return m_arrEntries[nKind].GetSize(); }

// Unlike fnOpenFile, this does not release the entries. Clearing the pending load keeps the file
// at the new path from being read in on top of them.
void CzoToolStore::fnRetarget(const CString& strPath, BOOL bUseProfile) {
  m_strFile = strPath;
  m_bUseProfile = bUseProfile;
  m_bPendingLoad = FALSE;
}

void gfnNeedFolder(const std::string& strFile, bool bMakeFolders) {
  const size_t nSlash = gfnLastSeparator(strFile);
  // "x" has no folder part and "/x" lies in the root, so neither needs one made. For "a/b/x" the
  // folder is "a/b".
  if (nSlash == std::string::npos || nSlash == 0) return;
  const std::string strFolder = strFile.substr(0, nSlash);
  if (gfnPathExists(strFolder)) return;
  if (!bMakeFolders)
    throw CToolError(ZO_EXIT_REFUSED, strFile,
                     "its folder " + strFolder + " does not exist (--parents makes it); nothing was changed");
  gfnMakeFolders(strFolder);
  // gfnMakeFolders returns no result, so success is judged by whether the folder is there
  // afterwards.
  if (!gfnPathExists(strFolder))
    throw CToolError(ZO_EXIT_REFUSED, strFile, "its folder " + strFolder + " could not be made");
}

void CzoToolFileLock::fnTake(const std::string& strFile, int nWaitMs, bool bMakeFolders, bool bMayBeAbsent) {
  int nResult = m_hold.Open(strFile.c_str(), nWaitMs);
  // Tested before any folder is made: where the file may be absent, a missing folder just means a
  // missing file, and nothing is created for it.
  if (nResult == ZO_FILE_NOFOLDER && bMayBeAbsent) throw CToolError(ZO_EXIT_ABSENT, strFile, "no such file");
  if (nResult == ZO_FILE_NOFOLDER) {
    // The lock needs the folder first (the store's save would make it).
    gfnNeedFolder(strFile, bMakeFolders);
    // The second try replaces nResult, so the checks below judge whichever attempt was last.
    nResult = m_hold.Open(strFile.c_str(), nWaitMs);
  }
  if (nResult == ZO_FILE_OK && m_hold.ShareWithThread()) return;
  if (nResult == ZO_FILE_BUSY)
    throw CToolError(ZO_EXIT_BUSY, strFile, "busy: another process holds it; nothing was changed");
  // ZO_FILE_OK gets here only when the lock was had but ShareWithThread failed, which is reported
  // like a lack of memory.
  if (nResult == ZO_FILE_OK || nResult == ZO_FILE_NOMEM)
    throw CToolError(ZO_EXIT_REFUSED, strFile, "out of memory; nothing was changed");
  if (nResult == ZO_FILE_ISDIR) throw CToolError(ZO_EXIT_UNREADABLE, strFile, "is a folder, not a file");
  const std::string strWhy = gfnLastFailureText();
  throw CToolError(
      ZO_EXIT_REFUSED, strFile,
      "cannot be locked: " + (strWhy.empty() ? gfnFileResultText(nResult) : strWhy) + "; nothing was changed");
}

// Meant for failures only, since ZO_FILE_OK would also fall to the default text.
std::string gfnFileResultText(int nResult) {
  switch (nResult) {
    case ZO_FILE_BUSY:
      return "busy: another process holds it";
    case ZO_FILE_ACCESS:
      return "permission denied";
    case ZO_FILE_NOFOLDER:
      return "its folder does not exist";
    case ZO_FILE_NOMEM:
      return "out of memory";
    case ZO_FILE_ISDIR:
      return "it is a folder";
    default:
      return "an input/output error";
  }
}

// The recorded errno overrides the caller's default in two cases only. With ZO_EXIT_REFUSED as
// default, EWOULDBLOCK gives ZO_EXIT_BUSY, while ENOSPC or no record at all gives ZO_EXIT_REFUSED.
int gfnLastFailureStatus(int nDefault) {
  int nErrno = 0;
  if (!zoGetLastFileFailure(NULL, &nErrno, NULL)) return nDefault;
  if (nErrno == EWOULDBLOCK) return ZO_EXIT_BUSY;
  if (nErrno == ENOMEM) return ZO_EXIT_REFUSED;
  return nDefault;
}

void gfnThrowCannotRead(const std::string& strFile) {
  const std::string strWhy = gfnLastFailureText();
  // No recorded file failure means that no file call was at fault, so memory is named as the
  // cause.
  if (strWhy.empty()) throw CToolError(ZO_EXIT_REFUSED, strFile, "cannot be read: out of memory");
  throw CToolError(gfnLastFailureStatus(ZO_EXIT_UNREADABLE), strFile, "cannot be read: " + strWhy);
}

// An empty result means that no failure is on record, and callers choose other words on it.
// Otherwise the cause comes first and the place after it: EACCES from a call "open" on "/a/b"
// reads "permission denied (open /a/b)". Without a path only the call stands in the brackets, and
// without a call they are left out.
std::string gfnLastFailureText() {
  const char* pszCall = NULL;
  const char* pszPath = NULL;
  int nErrno = 0;
  if (!zoGetLastFileFailure(&pszCall, &nErrno, &pszPath)) return std::string();
  std::string strWhy;
  switch (nErrno) {
    case EACCES:
    case EPERM:
      strWhy = "permission denied";
      break;
    case ENOSPC:
      strWhy = "no space left on device";
      break;
#ifdef EDQUOT
    // Guarded because not every platform defines EDQUOT.
    case EDQUOT:
      strWhy = "disk quota exceeded";
      break;
#endif
    case EWOULDBLOCK:
      strWhy = "busy: another process holds it";
      break;
    case ENOMEM:
      strWhy = "out of memory";
      break;
    case EFBIG:
      strWhy = "too large";
      break;
    case EROFS:
      strWhy = "read-only file system";
      break;
    case ENOENT:
      strWhy = "no such file or folder";
      break;
    default:
      strWhy = strerror(nErrno);
      break;
  }
  // The call and the path say where, when a call failed.
  if (pszCall != NULL && *pszCall != '\0')
    strWhy +=
        std::string(" (") + pszCall + (pszPath != NULL && *pszPath != '\0' ? std::string(" ") + pszPath : "") + ")";
  return strWhy;
}
