// tools/StoreCommands.cpp — dump, get, list, set, add, remove, convert and check.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>

#include "Commands.h"
#include "FileKind.h"
#include "StaleKeys.h"
#include "StoreLayout.h"
#include "ToolIo.h"
#include "ToolPlatform.h"
#include "ToolStore.h"

namespace {

// Indexed by kind number, 0 to 3, in the same order as layout.arrKinds, so kind 2 at position 0
// reads "int list at position 0" in a refusal.
const char* const s_apszKindSingular[4] = {"int entry", "string entry", "int list", "string list"};

// Only a count of exactly 1 takes pszOne, so zero reads "0 int entries". The words may carry a
// verb as well: gfnCmdCheck passes "fault was" and "faults were".
std::string fnCountText(size_t nCount, const char* pszOne, const char* pszMany) {
  return std::to_string(nCount) + " " + (nCount == 1 ? pszOne : pszMany);
}

// Turns the negative answer for an unknown name into a usage error, so callers can index the
// four-element tables with the result unchecked. The commands call it first, before they touch the
// file.
int fnKindOrUsage(const std::string& strKind) {
  const int nKind = gfnKindFromName(strKind);
  if (nKind < 0)
    throw CToolError(ZO_EXIT_USAGE, "KIND must be int, string, int-list or string-list, not " + gfnQuote(strKind));
  return nKind;
}

// Refuses, naming the entry, what the target back end cannot carry, and
// lists that would share element keys there.
void fnCheckConvertible(const std::string& strSource, const SLayout& layout, EBackEnd eTarget) {
  // Stops at the first entry that cannot go over, by throwing; a plain return means every entry
  // passed. It runs before convert writes anything.
  for (int nKind = 0; nKind < 4; nKind++) {
    const std::vector<SLayoutEntry>& arrEntries = layout.arrKinds[nKind];
    for (size_t i = 0; i < arrEntries.size(); i++) {
      const SLayoutEntry& entry = arrEntries[i];
      const std::string strWhere = std::string(s_apszKindSingular[nKind]) + " at position " + std::to_string(i) + " (" +
                                   gfnQuote(entry.strName) + ")";
      // Only lists build element keys from their name ("iv_<name>_<j>"), so only they can clash;
      // ints and strings are keyed by position and may repeat a name. Each list is compared with
      // those before it. "Items" after "items" is refused for an INI target, where key case does
      // not count, but passes for a container.
      if (nKind >= 2) {
        for (size_t k = 0; k < i; k++) {
          const std::string& strOther = arrEntries[k].strName;
          if (strOther == entry.strName ||
              (eTarget == BACKEND_INI && gfnLowerAscii(strOther) == gfnLowerAscii(entry.strName)))
            throw CToolError(ZO_EXIT_REFUSED, strSource,
                             "cannot convert the " + strWhere + ": the list at position " + std::to_string(k) +
                                 " has the same name" + (strOther == entry.strName ? "" : " but for letter case") +
                                 ", so their elements would share keys");
        }
      }
      // The clash of list names is the one test a container target gets; what follows concerns
      // text that an INI line has to hold.
      if (eTarget != BACKEND_INI) continue;
      std::string strWhy = gfnCannotCarry(BACKEND_INI, entry.strName, nKind >= 2);
      if (!strWhy.empty())
        throw CToolError(ZO_EXIT_REFUSED, strSource, "cannot convert the " + strWhere + ": its name " + strWhy);
      // strWhy is empty here, since a reason about the name has already thrown. A string entry has
      // its one value tested, and a string list its elements until the first bad one, because the
      // loop condition also tests strWhy. The message then reads "its value ..." or "its element 2
      // ...".
      if (nKind == 1) strWhy = gfnCannotCarry(BACKEND_INI, entry.strValue, false);
      for (size_t j = 0; strWhy.empty() && nKind == 3 && j < entry.arrStrings.size(); j++) {
        strWhy = gfnCannotCarry(BACKEND_INI, entry.arrStrings[j], false);
        if (!strWhy.empty()) strWhy = "element " + std::to_string(j) + " " + strWhy;
      }
      if (!strWhy.empty())
        throw CToolError(ZO_EXIT_REFUSED, strSource,
                         "cannot convert the " + strWhere + ": its " + (nKind == 1 ? "value " : "") + strWhy);
    }
  }
}

// The NAME<tab>VALUE pairs of set and add on standard input, one a line.
std::vector<std::pair<std::string, std::string>> fnPairsFromStdin() {
  std::vector<std::pair<std::string, std::string>> arrPairs;
  std::string strInput, strWhy;
  if (!gfnReadStdin(strInput, strWhy)) throw CToolError(ZO_EXIT_USAGE, strWhy);
  size_t nLine = 0;
  // The body moves nStart past each line feed. For "a<tab>1", a line feed and "b<tab>2" (7 bytes),
  // the first line ends at 3 and the next starts at 4; no line feed follows, so nEnd becomes 7,
  // nStart 8, and the loop ends. A final line feed leaves nStart equal to the size, so it adds no
  // empty line.
  for (size_t nStart = 0; nStart < strInput.size();) {
    size_t nEnd = strInput.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = strInput.size();
    std::string strLine = strInput.substr(nStart, nEnd - nStart);
    nStart = nEnd + 1;
    nLine++;
    // One CR is dropped so that CR LF input does not put a CR at the end of each VALUE, where it
    // would also spoil an int.
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    // The first tab splits the line, so later tabs stay in VALUE: "a<tab>b<tab>c" gives the name
    // "a" and the value "b<tab>c". An empty line has no tab and is refused with its number, not
    // skipped.
    const size_t nTab = strLine.find('\t');
    if (nTab == std::string::npos)
      throw CToolError(ZO_EXIT_USAGE,
                       "standard input, line " + std::to_string(nLine) + ": no tab between NAME and VALUE");
    arrPairs.push_back({strLine.substr(0, nTab), strLine.substr(nTab + 1)});
  }
  if (arrPairs.empty()) throw CToolError(ZO_EXIT_USAGE, "standard input holds no NAME<tab>VALUE pair");
  return arrPairs;
}

// An int VALUE of the command line, or a usage error naming it.
int fnIntValue(const std::string& strValue, const std::string& strName) {
  // strName serves the message only. The value is parsed while arguments are still being gathered,
  // so a bad number ends the command before the file is locked or loaded.
  int nValue = 0;
  if (!gfnParseInt(strValue, nValue))
    throw CToolError(ZO_EXIT_USAGE,
                     "VALUE " + gfnQuote(strValue) + " of " + gfnQuote(strName) + " is not a 32-bit int (decimal)");
  return nValue;
}

// Values as get prints them: each on a line of its own or followed by a
// NUL byte, or as JSON (one value when bOne, else an array).
std::string fnValuesText(bool bInts, const std::vector<int>& arrInts, const std::vector<std::string>& arrTexts,
                         bool bOne, EGetFormat eFormat) {
  // bInts picks which vector is read and the other is ignored, so a caller may fill both, as the
  // default in gfnCmdGet does.
  const size_t nCount = bInts ? arrInts.size() : arrTexts.size();
  if (eFormat == GET_JSON) {
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (size_t i = 0; i < nCount; i++)
      arr.push_back(bInts ? nlohmann::ordered_json(arrInts[i]) : gfnJsonText(arrTexts[i]));
    // With bOne the caller must supply a value, because arr[0] is taken without a test. One int 5
    // prints as 5 when bOne is set and as [5] when it is not; an empty list prints as [].
    return (bOne ? arr[0] : arr).dump() + "\n";
  }
  const char chEnd = eFormat == GET_NUL ? '\0' : '\n';
  std::string strOut;
  // The end character follows every value, the last one too, so a reader can split on it without a
  // special case: 1 and 2 give "1", line feed, "2", line feed. An empty list prints nothing.
  for (size_t i = 0; i < nCount; i++) strOut += (bInts ? std::to_string(arrInts[i]) : arrTexts[i]) + chEnd;
  return strOut;
}

}  // namespace

SToolResult gfnCmdDump(const std::string& strFile, EBackEnd eBackEnd, bool bJson) {
  gfnCheckToolPath(strFile);
  const EBackEnd eFound = gfnResolveBackEnd(strFile, eBackEnd, FILE_READ);
  const SLayout layout = gfnReadLayout(strFile, eFound);
  SToolResult result;
  if (bJson) {
    nlohmann::ordered_json j = {{"file", gfnJsonText(strFile)},
                                {"backend", eFound == BACKEND_INI ? "ini" : "container"},
                                {"size", layout.nFileSize}};
    const nlohmann::ordered_json entries = gfnLayoutJson(layout);
    // The layout's keys are added after file, backend and size; ordered_json keeps the order of
    // insertion, so these three come first in the output.
    for (auto it = entries.begin(); it != entries.end(); ++it) j[it.key()] = it.value();
    result.strOut = j.dump(2) + "\n";
  } else {
    result.strOut = gfnLayoutTable(strFile, layout);
  }
  return result;
}

SToolResult gfnCmdGet(const std::string& strFile, EBackEnd eBackEnd, const std::string& strKind,
                      const std::string& strName, const SGetOptions& options) {
  // Everything that can be wrong with the arguments alone, the default included, is tested before
  // the file is looked at, so a usage error does not depend on whether the file exists.
  const int nKind = fnKindOrUsage(strKind);
  if (options.bHasIndex && nKind < 2) throw CToolError(ZO_EXIT_USAGE, "--index picks one element of a list");
  const bool bInts = nKind == 0 || nKind == 2;
  const bool bOne = nKind < 2 || options.bHasIndex;
  int nDefault = 0;
  if (options.bHasDefault && bInts && !gfnParseInt(options.strDefault, nDefault))
    throw CToolError(ZO_EXIT_USAGE, "--default " + gfnQuote(options.strDefault) + " is not a 32-bit int (decimal)");
  gfnCheckToolPath(strFile);
  // What is absent: the default stands in for it, or the command ends.
  auto fnAbsent = [&](const std::string& strWhy) {
    // The default is handed over as an int and as a text, and bInts selects one. For a whole list
    // it stands for a list of one element: with an int-list, no index and a default of 7, JSON
    // output is [7].
    if (!options.bHasDefault) throw CToolError(ZO_EXIT_ABSENT, strFile, strWhy);
    SToolResult result;
    result.strOut = fnValuesText(bInts, {nDefault}, {options.strDefault}, bOne, options.eFormat);
    return result;
  };
  EBackEnd eFound = BACKEND_DETECT;
  try {
    eFound = gfnResolveBackEnd(strFile, eBackEnd, FILE_READ);
  } catch (const CToolError& error) {
    // Only the absent status may turn into the default; a file that exists but cannot be read must
    // still fail. The cut takes off the file name and two more characters at the front of the
    // message, since fnAbsent passes the file again and it would appear twice. The message must be
    // at least that long, or substr throws.
    if (error.m_nStatus == ZO_EXIT_ABSENT) return fnAbsent(error.m_strMessage.substr(strFile.size() + 2));
    throw;
  }
  CzoToolStore store;
  store.fnOpenAndLoad(strFile, eFound);
  const CString strKey = gfnToCString(strName);
  const std::string strWhat = std::string(g_apszKindNames[nKind]) + " " + gfnQuote(strName);
  // Presence is settled here for all four kinds, which is why the results of the getters below are
  // not tested.
  if (!store.fnHasEntry(nKind, strKey)) return fnAbsent("no " + strWhat);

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
    // An index from -1 on counts from the end: -1 is the last element.
    const long long nAt = options.nIndex < 0 ? static_cast<long long>(nSize) + options.nIndex : options.nIndex;
    // With 5 elements, index -1 gives 4 and -5 gives 0, while -6 gives -1 and 5 lies past the end;
    // those two count as absent, so a default can stand in. Without an index this test is skipped,
    // and an empty list is a success with no values.
    if (options.bHasIndex && (nAt < 0 || nAt >= nSize))
      return fnAbsent(strWhat + " has " + std::to_string(nSize) + (nSize == 1 ? " element" : " elements") +
                      ", none at index " + std::to_string(options.nIndex));
    // The half-open range from nFrom to nTo covers one element or the whole list. The cast cannot
    // lose anything, because nAt has been shown to lie between 0 and nSize - 1.
    const int nFrom = options.bHasIndex ? static_cast<int>(nAt) : 0;
    const int nTo = options.bHasIndex ? nFrom + 1 : nSize;
    for (int j = nFrom; j < nTo; j++) {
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
  result.strOut = fnValuesText(bInts, arrInts, arrTexts, bOne, options.eFormat);
  return result;
}

SToolResult gfnCmdList(const std::string& strFile, EBackEnd eBackEnd, int nKind, const std::string* pstrPattern,
                       EGetFormat eFormat) {
  gfnCheckToolPath(strFile);
  const SLayout layout = gfnReadLayout(strFile, gfnResolveBackEnd(strFile, eBackEnd, FILE_READ));
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  SToolResult result;
  const char chEnd = eFormat == GET_NUL ? '\0' : '\n';
  for (int k = 0; k < 4; k++) {
    // A negative nKind asks for all four kinds. With one kind given, the others get no key in j,
    // and the JSON line at the end reads only the one that was filled.
    if (nKind >= 0 && k != nKind) continue;
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    // A name used twice is listed once: the store finds only its first entry.
    std::unordered_set<std::string> setSeen;
    for (const SLayoutEntry& entry : layout.arrKinds[k]) {
      // insert reports false for a name already in the set. The set is made anew for each kind, so
      // an int and a string of the same name are both listed.
      if (!setSeen.insert(entry.strName).second) continue;
      if (pstrPattern != NULL && !gfnGlobMatch(*pstrPattern, entry.strName)) continue;
      arr.push_back(gfnJsonText(entry.strName));
      // The kind's name and a tab go in front only when all kinds are listed, as nothing else
      // would tell them apart.
      result.strOut += (nKind >= 0 ? std::string() : std::string(g_apszKindNames[k]) + "\t") + entry.strName + chEnd;
    }
    j[g_apszKindNames[k]] = arr;
  }
  // The lines gathered above are replaced for JSON. One kind gives a bare array; all kinds give an
  // object with four arrays, empty where nothing matched.
  if (eFormat == GET_JSON) result.strOut = (nKind >= 0 ? j[g_apszKindNames[nKind]] : j).dump() + "\n";
  return result;
}

SToolResult gfnCmdChange(EValueOp eOp, const std::string& strFile, const SChangeOptions& options,
                         const std::string& strKind, const std::vector<std::string>& arrArgs) {
  const int nKind = fnKindOrUsage(strKind);
  const bool bList = nKind >= 2, bInts = nKind == 0 || nKind == 2;
  if (eOp == OP_SET && bList)
    throw CToolError(ZO_EXIT_USAGE, "set changes an int or a string; append to a list with add");
  if (eOp == OP_ADD && !bList) throw CToolError(ZO_EXIT_USAGE, "add appends to an int-list or a string-list; use set");
  gfnCheckToolPath(strFile);
  // All changes are gathered here before the lock is taken. A bad argument therefore leaves the
  // file alone, and other processes are not kept waiting while standard input is read.
  std::vector<SToolChange> arrChanges;
  auto fnChange = [&](const std::string& strName) -> SToolChange& {
    SToolChange change;
    change.eOp = eOp == OP_SET ? CHANGE_SET : CHANGE_ADD;
    change.nKind = nKind;
    change.strName = strName;
    arrChanges.push_back(change);
    // The reference points into arrChanges and holds only until the next fnChange, whose push_back
    // may move the elements. Each change must be filled before the next is begun.
    return arrChanges.back();
  };
  auto fnValue = [&](SToolChange& change, const std::string& strValue) {
    if (bInts)
      change.arrInts.push_back(fnIntValue(strValue, change.strName));
    else
      change.arrTexts.push_back(strValue);
  };
  // A dash means standard input only when it is the sole argument; in "- 5" it is an ordinary
  // NAME. Each input line becomes a change of its own, so add lines that repeat a NAME are applied
  // one after another in line order.
  if (arrArgs.size() == 1 && arrArgs[0] == "-") {
    for (const auto& pair : fnPairsFromStdin()) fnValue(fnChange(pair.first), pair.second);
  } else if (arrArgs.empty()) {
    throw CToolError(ZO_EXIT_USAGE, std::string(eOp == OP_SET ? "NAME VALUE pairs are" : "NAME and a VALUE are") +
                                        " required (or - to read NAME<tab>VALUE pairs from standard input)");
  } else if (eOp == OP_ADD) {
    // One list and every value after its name.
    if (arrArgs.size() < 2)
      throw CToolError(ZO_EXIT_USAGE, "NAME " + gfnQuote(arrArgs[0]) + " has no VALUE (add NAME VALUE...)");
    SToolChange& change = fnChange(arrArgs[0]);
    for (size_t i = 1; i < arrArgs.size(); i++) fnValue(change, arrArgs[i]);
  } else {
    // Pairs need an even count: "a 1 b" has three arguments, and the message names "b". The loop
    // after it relies on this when it reads i + 1.
    if (arrArgs.size() % 2 != 0)
      throw CToolError(ZO_EXIT_USAGE,
                       "NAME " + gfnQuote(arrArgs.back()) + " has no VALUE (the arguments come in NAME VALUE pairs)");
    for (size_t i = 0; i < arrArgs.size(); i += 2) fnValue(fnChange(arrArgs[i]), arrArgs[i + 1]);
  }
  // The lock is taken before the back end is resolved and the file loaded, and is kept until the
  // function returns. Load, change and save are then one step to others that take the same lock; a
  // later lock could let this save overwrite a change made after the load.
  CzoToolFileLock lock;
  lock.fnTake(strFile, options.nWaitMs, options.bParents);
  CzoToolStore store;
  const EBackEnd eFound = gfnResolveBackEnd(strFile, options.eBackEnd, FILE_CHANGE);
  store.fnOpenAndLoad(strFile, eFound);
  // There is one save, reached only when every change has been applied. If the third of three
  // throws, the first two are not saved either.
  for (const SToolChange& change : arrChanges) store.fnApply(strFile, eFound, change);
  store.fnSaveOrThrow(strFile);
  return SToolResult();
}

SToolResult gfnCmdRemove(const std::string& strFile, const SChangeOptions& options, const std::string& strKind,
                         const std::vector<std::string>& arrNames, bool bMissingOk) {
  const int nKind = fnKindOrUsage(strKind);
  gfnCheckToolPath(strFile);
  // What is not there is not made: a missing file is absent.
  CzoToolFileLock lock;
  try {
    lock.fnTake(strFile, options.nWaitMs, false, true);
  } catch (const CToolError& error) {
    if (error.m_nStatus == ZO_EXIT_ABSENT && bMissingOk) return SToolResult();
    throw;
  }
  // Absence shows in two ways: fnTake throws the absent status, or it returns and the file was not
  // there. Both end alike, as success with bMissingOk and as an absent error without it.
  if (!lock.fnExisted()) {
    if (bMissingOk) return SToolResult();
    throw CToolError(ZO_EXIT_ABSENT, strFile, "no such file");
  }
  CzoToolStore store;
  const EBackEnd eFound = gfnResolveBackEnd(strFile, options.eBackEnd, FILE_CHANGE);
  store.fnOpenAndLoad(strFile, eFound);
  bool bAny = false;
  for (const std::string& strName : arrNames) {
    SToolChange change;
    change.eOp = CHANGE_REMOVE;
    change.nKind = nKind;
    change.strName = strName;
    change.bMissingOk = bMissingOk;
    // fnApply must stay on the left of ||. With bAny first, the removal of "a" would make it true
    // and "b" would never be applied.
    bAny = store.fnApply(strFile, eFound, change) || bAny;
  }
  // Nothing removed, nothing written.
  if (bAny) store.fnSaveOrThrow(strFile);
  return SToolResult();
}

SToolResult gfnCmdCheck(const std::string& strFile, EBackEnd eBackEnd) {
  gfnCheckToolPath(strFile);
  const EBackEnd eFound = gfnResolveBackEnd(strFile, eBackEnd, FILE_READ);
  CzoToolStore store;
  // The store's own load comes first, so a file it rejects ends the command with that error. The
  // entry counts in the report come from this load; the size, the problems and the stale keys come
  // from the separately read layout.
  store.fnOpenAndLoad(strFile, eFound);
  const SLayout layout = gfnReadLayout(strFile, eFound);
  // A successful load does not prove the file is a store, so the counts are looked for as well. A
  // file of 0 bytes is let through and reported like any other.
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
    // At most five keys are named: seven stale keys show five and then ", ...", while exactly five
    // end the line at once. The total of bytes above covers all of them.
    for (size_t i = 0; i < arrStale.size() && i < 5; i++)
      strReport += std::string(i == 0 ? ": " : ", ") + arrStale[i].strSection + "/" + gfnQuote(arrStale[i].strKey);
    strReport += arrStale.size() > 5 ? ", ...\n" : "\n";
  }
  if (layout.arrProblems.empty()) {
    result.strOut = strReport;
    return result;
  }
  // The template argument is spelled out because size() and the literal 20 differ in type, and
  // std::min could not deduce one. With 25 problems, 20 are printed and the next line says "...
  // and 5 more"; the verdict still counts 25.
  const size_t nShown = std::min<size_t>(layout.arrProblems.size(), 20);
  for (size_t i = 0; i < nShown; i++) strReport += "  " + layout.arrProblems[i] + "\n";
  if (nShown < layout.arrProblems.size())
    strReport += "  ... and " + std::to_string(layout.arrProblems.size() - nShown) + " more\n";
  // A failing check says so on standard error: the report, then its verdict.
  // The store reads such a file, but not as it stands (a missing key as a
  // default, "12abc" as 12, a second entry of a name not at all): it cannot
  // be read as a store without loss, which is status 3.
  result.nStatus = ZO_EXIT_UNREADABLE;
  result.strErrorReport = strReport;
  result.strError =
      strFile + ": loads, but " + fnCountText(layout.arrProblems.size(), "fault was", "faults were") + " found";
  return result;
}

SToolResult gfnCmdConvert(const std::string& strSource, EBackEnd eSourceBackEnd, const std::string& strTarget,
                          EBackEnd eTargetBackEnd, bool bParents) {
  const bool bToStdout = strTarget == "-";
  gfnCheckToolPath(strSource);
  if (!bToStdout) gfnCheckToolPath(strTarget);
  const EBackEnd eFound = gfnResolveBackEnd(strSource, eSourceBackEnd, FILE_READ);
  // An early answer that spares the work and comes before any folder is made. It cannot rule out a
  // target that appears later, so gfnNameNew has the final word.
  if (!bToStdout && gfnPathExists(strTarget))
    throw CToolError(ZO_EXIT_REFUSED, strTarget, "already exists; convert writes a new file and replaces none");
  if (!bToStdout) gfnNeedFolder(strTarget, bParents);
  const SLayout layout = gfnReadLayout(strSource, eFound);
  fnCheckConvertible(strSource, layout, eTargetBackEnd);

  // The store reads the source with its own load and writes every entry, at
  // its position, into a new file with its own save: beside the target, or
  // for standard output in a scratch folder. The copy is read back and
  // compared before it takes the target's name or is printed.
  CzoToolStore store;
  store.fnOpenAndLoad(strSource, eFound);
  std::string strFolder, strTemp;
  if (bToStdout) {
    const std::string strPrefix = gfnTempFolder() + "/zoundata-convert-";
    strFolder = gfnMakeTempFolder(strPrefix);
    if (strFolder.empty()) throw CToolError(ZO_EXIT_REFUSED, strPrefix + "XXXXXX", "no scratch folder could be made");
    strTemp = strFolder + (eTargetBackEnd == BACKEND_INI ? "/copy.ini" : "/copy.dat");
  } else {
    // The copy lies in the target's own folder, so giving it the final name does not cross file
    // systems, and the process number keeps two running converts apart.
    strTemp = strTarget + ".zoundata-" + std::to_string(getpid()) + ".tmp";
    // This test must come before scratch is set up: its destructor deletes strTemp, and would
    // otherwise delete a file that this run did not make.
    if (gfnPathExists(strTemp)) throw CToolError(ZO_EXIT_REFUSED, strTemp, "is in the way; remove it and try again");
  }
  // The scratch copy goes whatever happens.
  struct SScratch {
    // Both members are references, so strTemp and strFolder have to be declared before scratch;
    // they are then destroyed after it and still valid in the destructor.
    const std::string& strFile;
    const std::string& strFolder;
    // Runs on every return and throw below. The file goes before the folder, since rmdir removes
    // only an empty one. An empty strFolder means the copy lay beside the target, whose folder
    // must stay. Results are ignored, as the copy may not have been written yet.
    ~SScratch() {
      unlink(strFile.c_str());
      if (!strFolder.empty()) rmdir(strFolder.c_str());
    }
  } scratch{strTemp, strFolder};
  const std::string strShown = bToStdout ? std::string("standard output") : strTarget;
  // The entries already loaded are kept while the path and back end change, so the save goes to
  // the scratch copy.
  store.fnRetarget(gfnToCString(strTemp), eTargetBackEnd == BACKEND_INI);
  if (!store.fnSave()) {
    const std::string strWhy = gfnLastFailureText();
    throw CToolError(ZO_EXIT_REFUSED, strShown, "could not be written" + (strWhy.empty() ? "" : ": " + strWhy));
  }
  std::string strDiffers;
  try {
    const SLayout copy = gfnReadLayout(strTemp, eTargetBackEnd);
    // The original layout was read apart from the store, while the copy went through the store's
    // load and save, so a loss in either step shows as a difference.
    if (gfnLayoutJson(copy) != gfnLayoutJson(layout)) strDiffers = "the copy does not read back as the original";
  } catch (const CToolError& error) {
    strDiffers = "the copy cannot be read back: " + error.m_strMessage;
  }
  // Differing and unreadable copies both end here, before a byte is printed or the target's name
  // is taken.
  if (!strDiffers.empty()) throw CToolError(ZO_EXIT_REFUSED, strShown, strDiffers + "; nothing was written");
  SToolResult result;
  if (bToStdout) {
    CFileTransaction copy;
    if (copy.ReadOnly(strTemp.c_str()) != ZO_FILE_OK)
      throw CToolError(ZO_EXIT_REFUSED, strTemp, "the copy cannot be read back: " + gfnLastFailureText());
    // The bytes are copied into the result because the scratch file is deleted on return.
    result.strOut.assign(copy.GetData(), copy.GetSize());
    return result;
  }
  // The copy takes the target's name only if nothing has taken it meanwhile.
  if (gfnNameNew(strTemp.c_str(), strTarget.c_str()) != 0) {
    // errno is saved at once, since building the message may change it.
    const int nError = errno;
    throw CToolError(ZO_EXIT_REFUSED, strTarget,
                     nError == EEXIST ? std::string("already exists; convert writes a new file and replaces none")
                                      : std::string("could not be written: ") + strerror(nError));
  }
  // A list counts as one entry however many elements it has.
  const size_t nEntries =
      layout.arrKinds[0].size() + layout.arrKinds[1].size() + layout.arrKinds[2].size() + layout.arrKinds[3].size();
  result.strOut = strSource + " (" + gfnBackEndName(eFound) + ") -> " + strTarget + " (" +
                  gfnBackEndName(eTargetBackEnd) + "): " + fnCountText(nEntries, "entry", "entries") + "\n";
  return result;
}
