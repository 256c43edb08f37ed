// tools/StoreCommands.cpp — dump, get, set, add, remove, convert and check.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "Commands.h"
#include "FileKind.h"
#include "StaleKeys.h"
#include "StoreLayout.h"
#include "ToolIo.h"
#include "ToolPlatform.h"
#include "ToolStore.h"

namespace {

// Indexed by kind number: 0 int, 1 string, 2 int list, 3 string list. The code below relies on
// that order when it tests nKind >= 2 for a list. These wordings are for messages; the names
// accepted as KIND come from gfnKindFromName.
const char* const s_apszKindSingular[4] = {"int entry", "string entry", "int list", "string list"};

// Takes both forms whole, since callers need pairs such as "entry" and "entries" or "fault was"
// and "faults were". 1 gives "1 entry"; 0 gives "0 entries".
std::string fnCountText(size_t nCount, const char* pszOne, const char* pszMany) {
  return std::to_string(nCount) + " " + (nCount == 1 ? pszOne : pszMany);
}

// A negative number from gfnKindFromName means an unknown name. The commands call this before they
// touch the file, so a wrong KIND is a usage error whatever state the file is in.
int fnKindOrUsage(const std::string& strKind) {
  const int nKind = gfnKindFromName(strKind);
  if (nKind < 0)
    throw CToolError(ZO_EXIT_USAGE, "KIND must be int, string, int-list or string-list, not " + gfnQuote(strKind));
  return nKind;
}

// Refuses, naming the entry, what the target back end cannot carry, and
// lists that would share element keys there.
void fnCheckConvertible(const std::string& strSource, const SLayout& layout, EBackEnd eTarget) {
  // The first obstacle found throws, so one run names one entry. gfnCmdConvert calls this before
  // it creates anything, and a refusal therefore leaves nothing to clean up.
  for (int nKind = 0; nKind < 4; nKind++) {
    const std::vector<SLayoutEntry>& arrEntries = layout.arrKinds[nKind];
    for (size_t i = 0; i < arrEntries.size(); i++) {
      const SLayoutEntry& entry = arrEntries[i];
      const std::string strWhere = std::string(s_apszKindSingular[nKind]) + " at position " + std::to_string(i) + " (" +
                                   gfnQuote(entry.strName) + ")";
      if (nKind >= 2) {
        // Element keys are built from the list's name, not its position, so each list is compared
        // with those before it in its own kind. "Abc" and "abc" pass for a container but are
        // refused for an INI, whose keys ignore letter case. Ints and strings skip this: their
        // keys hold only the position.
        for (size_t k = 0; k < i; k++) {
          const std::string& strOther = arrEntries[k].strName;
          if (strOther == entry.strName ||
              (eTarget == BACKEND_INI && gfnLowerAscii(strOther) == gfnLowerAscii(entry.strName)))
            throw CToolError(ZO_EXIT_FAILED, strSource,
                             "cannot convert the " + strWhere + ": the list at position " + std::to_string(k) +
                                 " has the same name" + (strOther == entry.strName ? "" : " but for letter case") +
                                 ", so their elements would share keys");
        }
      }
      if (eTarget != BACKEND_INI) continue;
      // A list's name is checked under the stricter flag because it becomes part of its element
      // keys as well as the text of its own "n<i>" key.
      std::string strWhy = gfnIniCannotCarry(entry.strName, nKind >= 2);
      if (!strWhy.empty())
        throw CToolError(ZO_EXIT_FAILED, strSource, "cannot convert the " + strWhere + ": its name " + strWhy);
      // strWhy is empty here, or the name check would have thrown. It stays empty for the int
      // kinds, whose values need no check.
      if (nKind == 1) strWhy = gfnIniCannotCarry(entry.strValue, false);
      // The loop stops at the first element with a reason, because strWhy is then no longer empty.
      // The message reads "its element 3 ..." for a list and "its value ..." for a string.
      for (size_t j = 0; strWhy.empty() && nKind == 3 && j < entry.arrStrings.size(); j++) {
        strWhy = gfnIniCannotCarry(entry.arrStrings[j], false);
        if (!strWhy.empty()) strWhy = "element " + std::to_string(j) + " " + strWhy;
      }
      if (!strWhy.empty())
        throw CToolError(ZO_EXIT_FAILED, strSource,
                         "cannot convert the " + strWhere + ": its " + (nKind == 1 ? "value " : "") + strWhy);
    }
  }
}

// The pairs of set and add: from the command line, or one NAME<tab>VALUE
// per line of standard input for "-".
std::vector<std::pair<std::string, std::string>> fnTakePairs(const std::vector<std::string>& arrArgs) {
  std::vector<std::pair<std::string, std::string>> arrPairs;
  // "-" means standard input only as the sole argument; in a NAME VALUE pair it is an ordinary
  // name or value.
  if (arrArgs.size() == 1 && arrArgs[0] == "-") {
    std::string strInput, strWhy;
    if (!gfnReadStdin(strInput, strWhy)) throw CToolError(ZO_EXIT_FAILED, strWhy);
    size_t nLine = 0;
    // A last line without a newline ends at the input's size, and nStart then passes the end. For
    // "a<tab>1", newline, "b<tab>2" (7 bytes), nStart goes 0, 4, 8. A final newline does not
    // produce an extra empty line.
    for (size_t nStart = 0; nStart < strInput.size();) {
      size_t nEnd = strInput.find('\n', nStart);
      if (nEnd == std::string::npos) nEnd = strInput.size();
      std::string strLine = strInput.substr(nStart, nEnd - nStart);
      nStart = nEnd + 1;
      nLine++;
      // Drops the carriage return of a CRLF line end, which would otherwise become part of VALUE
      // and make an int unparsable.
      if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
      // The first tab splits the line and later ones stay in VALUE: "a<tab>b<tab>c" gives the name
      // "a" and the value "b<tab>c". An empty line has no tab and is refused too.
      const size_t nTab = strLine.find('\t');
      if (nTab == std::string::npos)
        throw CToolError(ZO_EXIT_USAGE,
                         "standard input, line " + std::to_string(nLine) + ": no tab between NAME and VALUE");
      arrPairs.push_back({strLine.substr(0, nTab), strLine.substr(nTab + 1)});
    }
    if (arrPairs.empty()) throw CToolError(ZO_EXIT_USAGE, "standard input holds no NAME<tab>VALUE pair");
    return arrPairs;
  }
  if (arrArgs.empty())
    throw CToolError(ZO_EXIT_USAGE, "NAME VALUE pairs are required (or - to read them from standard input)");
  // Pairs are taken from the front, so with an odd count the last argument is the one left without
  // a partner.
  if (arrArgs.size() % 2 != 0)
    throw CToolError(ZO_EXIT_USAGE,
                     "NAME " + gfnQuote(arrArgs.back()) + " has no VALUE (the arguments come in NAME VALUE pairs)");
  for (size_t i = 0; i < arrArgs.size(); i += 2) arrPairs.push_back({arrArgs[i], arrArgs[i + 1]});
  return arrPairs;
}

}  // namespace

SToolResult gfnCmdDump(const std::string& strFile, EBackEnd eBackEnd, bool bJson) {
  gfnCheckToolPath(strFile);
  const EBackEnd eFound = gfnResolveBackEnd(strFile, eBackEnd, true);
  const SLayout layout = gfnReadLayout(strFile, eFound);
  SToolResult result;
  if (bJson) {
    nlohmann::ordered_json j = {{"file", gfnJsonText(strFile)},
                                {"backend", eFound == BACKEND_INI ? "ini" : "container"},
                                {"size", layout.nFileSize}};
    const nlohmann::ordered_json entries = gfnLayoutJson(layout);
    // Copied key by key into the same object, so the kinds stand beside "file", "backend" and
    // "size" and follow them: ordered_json keeps insertion order.
    for (auto it = entries.begin(); it != entries.end(); ++it) j[it.key()] = it.value();
    result.strOut = j.dump(2) + "\n";
  } else {
    result.strOut = gfnLayoutTable(strFile, layout);
  }
  return result;
}

// Reads through the store's own calls, not the layout. The values are gathered first as ints or
// texts and formatted afterwards, so the output formats share one reading.
SToolResult gfnCmdGet(const std::string& strFile, EBackEnd eBackEnd, const std::string& strKind,
                      const std::string& strName, const SGetOptions& options) {
  const int nKind = fnKindOrUsage(strKind);
  if (options.bHasIndex && nKind < 2) throw CToolError(ZO_EXIT_USAGE, "--index picks one element of a list");
  gfnCheckToolPath(strFile);
  CzoToolStore store;
  store.fnOpenAndLoad(strFile, gfnResolveBackEnd(strFile, eBackEnd, true));
  const CString strKey = gfnToCString(strName);
  const std::string strWhat = std::string(g_apszKindNames[nKind]) + " " + gfnQuote(strName);
  // Tested before the reads below, whose results are not checked: without it a missing name would
  // print the 0 or empty string that n and str start with.
  if (!store.fnHasEntry(nKind, strKey)) throw CToolError(ZO_EXIT_FAILED, strFile, "no " + strWhat);

  // The values, as ints or as texts.
  std::vector<int> arrInts;
  std::vector<std::string> arrTexts;
  if (nKind == 0) {
    int n = 0;
    store.fnGetInt(strKey, n);
    arrInts.push_back(n);
  } else if (nKind == 1) {
    CString str;
    store.fnGetString(strKey, str);
    arrTexts.push_back(gfnToString(str));
  } else {
    const int nSize = nKind == 2 ? store.fnGetSizeOfIntArray(strKey) : store.fnGetSizeOfStringArray(strKey);
    // With 3 elements, indexes 0 to 2 pass; an empty list has no valid index. This check also
    // guarantees that arr[0] exists in the JSON branch.
    if (options.bHasIndex && (options.nIndex < 0 || options.nIndex >= nSize))
      throw CToolError(
          ZO_EXIT_FAILED, strFile,
          strWhat + " has " + std::to_string(nSize) + " elements, none at index " + std::to_string(options.nIndex));
    // With index 2 the loop runs for j = 2 alone; without one it runs from 0 to nSize - 1, and not
    // at all for an empty list.
    for (int j = options.bHasIndex ? options.nIndex : 0; j < (options.bHasIndex ? options.nIndex + 1 : nSize); j++) {
      if (nKind == 2) {
        int n = 0;
        store.fnGetIntFromArray(strKey, j, n);
        arrInts.push_back(n);
      } else {
        CString str;
        store.fnGetStringFromArray(strKey, j, str);
        arrTexts.push_back(gfnToString(str));
      }
    }
  }

  SToolResult result;
  const bool bInts = nKind == 0 || nKind == 2;
  const size_t nCount = bInts ? arrInts.size() : arrTexts.size();
  if (options.eFormat == GET_JSON) {
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (size_t i = 0; i < nCount; i++)
      arr.push_back(bInts ? nlohmann::ordered_json(arrInts[i]) : gfnJsonText(arrTexts[i]));
    // A single value is printed bare and a whole list as an array: a list holding only 7 prints
    // [7], but with --index 0 it prints 7. An empty list prints [].
    const bool bOne = nKind < 2 || options.bHasIndex;
    result.strOut = (bOne ? arr[0] : arr).dump() + "\n";
    return result;
  }
  // The end character follows each value, the last included. An empty list thus prints nothing,
  // while a list of one empty string prints one end character. Texts go out unquoted, so only the
  // NUL form keeps apart values that contain newlines.
  const char chEnd = options.eFormat == GET_NUL ? '\0' : '\n';
  for (size_t i = 0; i < nCount; i++) result.strOut += (bInts ? std::to_string(arrInts[i]) : arrTexts[i]) + chEnd;
  return result;
}

// Parses and checks every pair before the file is locked, applies them to one loaded store and
// saves once. A bad VALUE in the last pair, or a change that throws, therefore leaves the file as
// it was, with none of the earlier pairs written.
SToolResult gfnCmdChange(EValueOp eOp, const std::string& strFile, EBackEnd eBackEnd, const std::string& strKind,
                         const std::vector<std::string>& arrArgs) {
  const int nKind = fnKindOrUsage(strKind);
  const bool bList = nKind >= 2;
  if (eOp == OP_SET && bList)
    throw CToolError(ZO_EXIT_USAGE, "set changes an int or a string; append to a list with add");
  if (eOp == OP_ADD && !bList) throw CToolError(ZO_EXIT_USAGE, "add appends to an int-list or a string-list; use set");
  gfnCheckToolPath(strFile);
  // May wait for standard input, so it comes before the lock; other writers are not held up
  // meanwhile.
  const std::vector<std::pair<std::string, std::string>> arrPairs = fnTakePairs(arrArgs);
  std::vector<SToolChange> arrChanges;
  for (const auto& pair : arrPairs) {
    SToolChange change;
    change.nKind = nKind;
    change.strName = pair.first;
    if (nKind == 0 || nKind == 2) {
      int nValue = 0;
      if (!gfnParseInt(pair.second, nValue))
        throw CToolError(ZO_EXIT_USAGE,
                         "VALUE " + gfnQuote(pair.second) + " of " + gfnQuote(pair.first) + " is not a 32-bit int");
      change.arrInts.push_back(nValue);
    } else {
      change.arrTexts.push_back(pair.second);
    }
    // Each pair carries one value. For add, "a 1 a 2" makes two changes to the list "a", applied
    // in that order.
    change.bReplaceList = false;
    arrChanges.push_back(change);
  }
  // Taken before the load and kept in scope past the save. Loading first would let another writer
  // save in between, and this save would then undo its work.
  CzoToolFileLock lock;
  lock.fnTake(strFile, true);
  CzoToolStore store;
  const EBackEnd eFound = gfnResolveBackEnd(strFile, eBackEnd, false);
  store.fnOpenAndLoad(strFile, eFound);
  for (const SToolChange& change : arrChanges) store.fnApply(strFile, eFound, change);
  store.fnSaveOrThrow(strFile);
  return SToolResult();
}

SToolResult gfnCmdRemove(const std::string& strFile, EBackEnd eBackEnd, const std::string& strKind,
                         const std::string& strName) {
  const int nKind = fnKindOrUsage(strKind);
  gfnCheckToolPath(strFile);
  CzoToolFileLock lock;
  lock.fnTake(strFile, false);
  CzoToolStore store;
  store.fnOpenAndLoad(strFile, gfnResolveBackEnd(strFile, eBackEnd, true));
  const CString strKey = gfnToCString(strName);
  const std::string strWhat = std::string(g_apszKindNames[nKind]) + " " + gfnQuote(strName);
  if (!store.fnHasEntry(nKind, strKey)) throw CToolError(ZO_EXIT_FAILED, strFile, "no " + strWhat);
  // Each kind has its own removal call in the store. The result is tested before the save, so a
  // failed removal does not rewrite the file.
  const BOOL bDone = nKind == 0   ? store.fnRemoveInt(strKey)
                     : nKind == 1 ? store.fnRemoveString(strKey)
                     : nKind == 2 ? store.fnRemoveIntArray(strKey)
                                  : store.fnRemoveStringArray(strKey);
  if (!bDone) throw CToolError(ZO_EXIT_FAILED, strFile, "could not remove the " + strWhat);
  store.fnSaveOrThrow(strFile);
  return SToolResult();
}

// Reads the file twice: the store's load shows that it can be used, and gfnReadLayout finds faults
// which that load passes over. Stale keys are reported but do not change the status; only
// layout.arrProblems makes the check fail.
SToolResult gfnCmdCheck(const std::string& strFile, EBackEnd eBackEnd) {
  gfnCheckToolPath(strFile);
  const EBackEnd eFound = gfnResolveBackEnd(strFile, eBackEnd, true);
  CzoToolStore store;
  store.fnOpenAndLoad(strFile, eFound);
  const SLayout layout = gfnReadLayout(strFile, eFound);
  // An empty file passes as a store without entries. A file with content but none of the counts is
  // some other INI, which would otherwise be reported as an empty store.
  if (layout.bNoCounts && layout.nFileSize > 0)
    throw CToolError(ZO_EXIT_UNREADABLE, strFile,
                     "not a store: an INI file whose section [m] holds none of the store's four counts");
  SToolResult result;
  std::string strReport =
      strFile + ": loads as " + (eFound == BACKEND_INI ? "an INI" : "a container") + " file (" +
      std::to_string(layout.nFileSize) +
      " bytes): " + fnCountText(static_cast<size_t>(store.fnGetCount(0)), "int entry", "int entries") + ", " +
      fnCountText(static_cast<size_t>(store.fnGetCount(1)), "string entry", "string entries") + ", " +
      fnCountText(static_cast<size_t>(store.fnGetCount(2)), "int list", "int lists") + ", " +
      fnCountText(static_cast<size_t>(store.fnGetCount(3)), "string list", "string lists") + "\n";
  // Keys that removed entries left are no fault: compact drops them.
  const std::vector<SStaleKey> arrStale = gfnFindStale(strFile, layout);
  if (!arrStale.empty()) {
    size_t nBytes = 0;
    for (const SStaleKey& stale : arrStale) nBytes += stale.nBytes;
    strReport += "  stale: " +
                 fnCountText(arrStale.size(), eFound == BACKEND_INI ? "key" : "entry",
                             eFound == BACKEND_INI ? "keys" : "entries") +
                 " that no entry uses, " + std::to_string(nBytes) + " bytes (zoundata compact drops them)";
    // Names at most five keys. With exactly five the line just ends; from the sixth on it ends in
    // ", ...".
    for (size_t i = 0; i < arrStale.size() && i < 5; i++)
      strReport += std::string(i == 0 ? ": " : ", ") + arrStale[i].strSection + "/" + gfnQuote(arrStale[i].strKey);
    strReport += arrStale.size() > 5 ? ", ...\n" : "\n";
  }
  if (layout.arrProblems.empty()) {
    result.strOut = strReport;
    return result;
  }
  // Lists at most 20 faults: of 23, it shows 20 and then "... and 3 more". The verdict in strError
  // still gives the full count.
  const size_t nShown = std::min<size_t>(layout.arrProblems.size(), 20);
  for (size_t i = 0; i < nShown; i++) strReport += "  " + layout.arrProblems[i] + "\n";
  if (nShown < layout.arrProblems.size())
    strReport += "  ... and " + std::to_string(layout.arrProblems.size() - nShown) + " more\n";
  // A failing check says so on standard error: the report, then its verdict.
  result.nStatus = ZO_EXIT_FAILED;
  result.strErrorReport = strReport;
  result.strError =
      strFile + ": loads, but " + fnCountText(layout.arrProblems.size(), "fault was", "faults were") + " found";
  return result;
}

SToolResult gfnCmdConvert(const std::string& strSource, EBackEnd eSourceBackEnd, const std::string& strTarget,
                          EBackEnd eTargetBackEnd) {
  gfnCheckToolPath(strSource);
  gfnCheckToolPath(strTarget);
  const EBackEnd eFound = gfnResolveBackEnd(strSource, eSourceBackEnd, true);
  // An early refusal that saves the work. It does not settle the matter, since the target can
  // still appear before gfnNameNew runs.
  if (gfnPathExists(strTarget))
    throw CToolError(ZO_EXIT_FAILED, strTarget, "already exists; convert writes a new file and replaces none");
  // This reading is the reference the finished copy is compared with; the store loaded below does
  // the writing.
  const SLayout layout = gfnReadLayout(strSource, eFound);
  fnCheckConvertible(strSource, layout, eTargetBackEnd);

  // The store reads the source with its own load and writes every entry, at
  // its position, into a new file beside the target with its own save. The
  // copy is read back and compared before it takes the target's name.
  CzoToolStore store;
  store.fnOpenAndLoad(strSource, eFound);
  // The suffix is added to the target's full path, so the temporary file lies in the same
  // directory and can take the target's name without crossing file systems. The process id keeps
  // simultaneous runs apart.
  const std::string strTemp = strTarget + ".zoundata-" + std::to_string(getpid()) + ".tmp";
  if (gfnPathExists(strTemp)) throw CToolError(ZO_EXIT_FAILED, strTemp, "is in the way; remove it and try again");
  // From here the store saves to the temporary path, so the source is only read.
  store.fnRetarget(gfnToCString(strTemp), eTargetBackEnd == BACKEND_INI);
  if (!store.fnSave()) {
    // The cause is fetched before unlink, whose own failure could replace it.
    const std::string strWhy = gfnLastFailureText();
    unlink(strTemp.c_str());
    throw CToolError(ZO_EXIT_FAILED, strTarget, "could not be written" + (strWhy.empty() ? "" : ": " + strWhy));
  }
  std::string strDiffers;
  // A copy that cannot be read becomes a text like a copy that differs, so both cases remove the
  // temporary file in one place below.
  try {
    const SLayout copy = gfnReadLayout(strTemp, eTargetBackEnd);
    // Compares positions, names, values and elements. File size, back end and noted problems are
    // not in this JSON, so they may differ between the two files.
    if (gfnLayoutJson(copy) != gfnLayoutJson(layout)) strDiffers = "the copy does not read back as the original";
  } catch (const CToolError& error) {
    strDiffers = "the copy cannot be read back: " + error.m_strMessage;
  }
  if (!strDiffers.empty()) {
    unlink(strTemp.c_str());
    throw CToolError(ZO_EXIT_FAILED, strTarget, strDiffers + "; nothing was written");
  }
  // The copy takes the target's name only if nothing has taken it meanwhile.
  if (gfnNameNew(strTemp.c_str(), strTarget.c_str()) != 0) {
    // Saved at once because unlink can overwrite errno, and the message depends on it.
    const int nError = errno;
    unlink(strTemp.c_str());
    throw CToolError(ZO_EXIT_FAILED, strTarget,
                     nError == EEXIST ? std::string("already exists; convert writes a new file and replaces none")
                                      : std::string("could not be written: ") + strerror(nError));
  }
  // The target already has its name; this only takes away the temporary one if it is still there.
  unlink(strTemp.c_str());
  SToolResult result;
  // Counts entries, not elements: a list of 100 elements adds one.
  const size_t nEntries =
      layout.arrKinds[0].size() + layout.arrKinds[1].size() + layout.arrKinds[2].size() + layout.arrKinds[3].size();
  result.strOut = strSource + " (" + gfnBackEndName(eFound) + ") -> " + strTarget + " (" +
                  gfnBackEndName(eTargetBackEnd) + "): " + fnCountText(nEntries, "entry", "entries") + "\n";
  return result;
}
