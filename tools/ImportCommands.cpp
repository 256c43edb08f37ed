// tools/ImportCommands.cpp — import (what dump --json prints, applied in one
// load and one save) and compact (a store file rewritten without its stale
// keys), and the inputs both import and apply read.
#include <errno.h>
#include <string.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "Commands.h"
#include "FileKind.h"
#include "StaleKeys.h"
#include "StoreLayout.h"
#include "ToolIo.h"
#include "ToolStore.h"

namespace {

// A number written with a fraction or an exponent, such as 1.0, is parsed as floating point and
// refused even when its value is whole. 2147483648 is an integer, but one past the range, and
// reaches the throw as well.
int fnJsonInt(const nlohmann::ordered_json& j, const std::string& strWhere) {
  if (j.is_number_integer()) {
    const long long n = j.get<long long>();
    if (n >= -2147483648LL && n <= 2147483647LL) return static_cast<int>(n);
  } else if (j.is_number_unsigned() && j.get<unsigned long long>() <= 2147483647ULL) {
    return static_cast<int>(j.get<unsigned long long>());
  }
  throw CToolError(ZO_EXIT_USAGE, strWhere + " is not a 32-bit int");
}

// The changes that JSON in the form dump --json prints stands for: each
// int and string set, each list replaced by exactly its elements.
std::vector<SToolChange> fnChangesFromJson(const std::string& strText, const std::string& strInput) {
  // The whole text is checked before the list is returned, so an error in the last member means
  // that no change is applied. ordered_json keeps the members in the order of the text, and the
  // changes follow it.
  nlohmann::ordered_json j;
  try {
    j = nlohmann::ordered_json::parse(strText);
  } catch (const nlohmann::json::parse_error& e) {
    throw CToolError(ZO_EXIT_USAGE, strInput, std::string("not JSON: ") + e.what());
  }
  if (!j.is_object()) throw CToolError(ZO_EXIT_USAGE, strInput, "not what dump --json prints: no object at the top");
  std::vector<SToolChange> arrChanges;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& strKey = it.key();
    // Skipped without a look at their values, so a dump can be imported into another file or back
    // end.
    if (strKey == "file" || strKey == "backend" || strKey == "size") continue;  // what the dump was made from
    const int nKind = gfnKindFromName(strKey);
    if (nKind < 0)
      throw CToolError(ZO_EXIT_USAGE, strInput,
                       "unknown member \"" + strKey + "\" (not int, string, int-list or string-list)");
    if (!it.value().is_array()) throw CToolError(ZO_EXIT_USAGE, strInput, "\"" + strKey + "\" is not an array");
    for (size_t i = 0; i < it.value().size(); i++) {
      const nlohmann::ordered_json& e = it.value()[i];
      const std::string strWhere = strInput + ": " + strKey + "[" + std::to_string(i) + "]";
      // operator[] on a const object requires the key to exist, so contains is asked first, here
      // and for the value below.
      if (!e.is_object() || !e.contains("name"))
        throw CToolError(ZO_EXIT_USAGE, strWhere + " is not an object with a \"name\"");
      SToolChange change;
      change.nKind = nKind;
      change.strName = gfnBytesFromJson(e["name"], strWhere + ".name");
      // Kinds 0 and 1 are single values, 2 and 3 are lists. A list with empty "elements" still
      // yields a CHANGE_REPLACE, one that carries no elements.
      change.eOp = nKind >= 2 ? CHANGE_REPLACE : CHANGE_SET;
      const char* pszMember = nKind < 2 ? "value" : "elements";
      if (!e.contains(pszMember)) throw CToolError(ZO_EXIT_USAGE, strWhere + " has no \"" + pszMember + "\"");
      const nlohmann::ordered_json& value = e[pszMember];
      if (nKind == 0) change.arrInts.push_back(fnJsonInt(value, strWhere + ".value"));
      if (nKind == 1) change.arrTexts.push_back(gfnBytesFromJson(value, strWhere + ".value"));
      if (nKind >= 2) {
        if (!value.is_array()) throw CToolError(ZO_EXIT_USAGE, strWhere + ".elements is not an array");
        for (size_t k = 0; k < value.size(); k++) {
          const std::string strElement = strWhere + ".elements[" + std::to_string(k) + "]";
          if (nKind == 2)
            change.arrInts.push_back(fnJsonInt(value[k], strElement));
          else
            change.arrTexts.push_back(gfnBytesFromJson(value[k], strElement));
        }
      }
      arrChanges.push_back(change);
    }
  }
  return arrChanges;
}

// Progress on standard error, when it is a terminal and the work has run
// for more than a second.
class CProgress {
 public:
  explicit CProgress(size_t nTotal) : m_nTotal(nTotal), m_tStart(std::chrono::steady_clock::now()) {}
  // Ends the progress line so that later output starts on a line of its own; this also happens
  // when an exception leaves gfnCmdImport.
  ~CProgress() {
    if (m_bShown) gfnWriteStderr("\n");
  }
  // Both time limits must have passed: of steps at 0.9, 1.1, 1.2 and 1.4 seconds, those at 1.1 and
  // 1.4 are shown.
  void fnStep(size_t nDone, const char* pszWhat) {
    const auto tNow = std::chrono::steady_clock::now();
    if (tNow - m_tStart < std::chrono::seconds(1) || tNow - m_tLast < std::chrono::milliseconds(200)) return;
    if (!gfnStderrIsTerminal()) return;
    m_tLast = tNow;
    m_bShown = true;
    // The carriage return goes back to the start of the line and the closing escape clears the
    // rest, so a shorter text leaves no tail of a longer one.
    gfnWriteStderr("\rzoundata: import: " + std::string(pszWhat) + " " + std::to_string(nDone) + " of " +
                   std::to_string(m_nTotal) + " changes\x1B[K");
  }

 private:
  size_t m_nTotal;                                 // changes in all
  std::chrono::steady_clock::time_point m_tStart;  // when the work began
  // Begins at the clock's epoch, so the 200 ms limit does not hold back the first step past one
  // second.
  std::chrono::steady_clock::time_point m_tLast;   // when progress was last shown
  bool m_bShown = false;                           // a line of progress is on the terminal
};

}  // namespace

std::string gfnInputName(const std::string& strInput) { return strInput == "-" ? "standard input" : strInput; }

std::string gfnReadInput(const std::string& strInput) {
  std::string strText, strWhy;
  if (strInput == "-") {
    if (!gfnReadStdin(strText, strWhy)) throw CToolError(ZO_EXIT_USAGE, strWhy);
    return strText;
  }
  std::ifstream file(strInput, std::ios::binary);
  if (!file) throw CToolError(ZO_EXIT_USAGE, strInput, std::string("cannot be read: ") + strerror(errno));
  std::ostringstream text;
  // For an empty file this sets the fail bit of text, not of file, so an empty string is returned;
  // import then refuses it as not JSON.
  text << file.rdbuf();
  if (file.bad()) throw CToolError(ZO_EXIT_USAGE, strInput, "cannot be read");
  return text.str();
}

SToolResult gfnCmdImport(const std::string& strFile, const SChangeOptions& options, const std::string& strInput) {
  gfnCheckToolPath(strFile);
  // Done before the lock is taken, so a slow standard input does not keep others waiting and
  // faulty JSON leaves the store untouched.
  const std::vector<SToolChange> arrChanges = fnChangesFromJson(gfnReadInput(strInput), gfnInputName(strInput));

  CzoToolFileLock lock;
  lock.fnTake(strFile, options.nWaitMs, options.bParents);
  const EBackEnd eFound = gfnResolveBackEnd(strFile, options.eBackEnd, FILE_CHANGE);
  // Declared after the lock, so it is destroyed before it. The back end above is likewise settled
  // only once the lock is held.
  CzoToolStore store;
  store.fnOpenAndLoad(strFile, eFound);
  CProgress progress(arrChanges.size());
  for (size_t i = 0; i < arrChanges.size(); i++) {
    store.fnApply(strFile, eFound, arrChanges[i]);
    // For 1000 changes this holds at 0, 256, 512 and 768, which saves reading the clock for each
    // change.
    if ((i & 255) == 0) progress.fnStep(i, "applied");
  }
  progress.fnStep(arrChanges.size(), "saving after");
  store.fnSaveOrThrow(strFile);
  return SToolResult();
}

SToolResult gfnCmdCompact(const std::string& strFile, const SChangeOptions& options) {
  gfnCheckToolPath(strFile);
  CzoToolFileLock lock;
  lock.fnTake(strFile, options.nWaitMs, false, true);
  // Must come before gfnResolveBackEnd, which with FILE_CHANGE takes a missing file for a new
  // store and picks a back end from its name.
  if (!lock.fnExisted()) throw CToolError(ZO_EXIT_ABSENT, strFile, "no such file");
  const EBackEnd eFound = gfnResolveBackEnd(strFile, options.eBackEnd, FILE_CHANGE);
  // The store must load it: what it cannot read is not compacted.
  CzoToolStore store;
  store.fnOpenAndLoad(strFile, eFound);
  const SLayout layout = gfnReadLayout(strFile, eFound);
  const std::vector<SStaleKey> arrStale = gfnFindStale(strFile, layout);
  SToolResult result;
  if (arrStale.empty()) {
    result.strOut = strFile + ": nothing stale; unchanged\n";
    return result;
  }
  size_t nBytes = 0;
  for (const SStaleKey& stale : arrStale) nBytes += stale.nBytes;
  gfnDropStale(strFile, layout, arrStale, lock);
  const char* pszWhat = eFound == BACKEND_INI ? (arrStale.size() == 1 ? " stale key" : " stale keys")
                                              : (arrStale.size() == 1 ? " stale entry" : " stale entries");
  // The old size comes from the layout read before the drop, the new one from the file afterwards;
  // the figure in brackets is the separate sum over the stale entries.
  result.strOut = strFile + ": " + std::to_string(arrStale.size()) + pszWhat + " dropped (" + std::to_string(nBytes) +
                  " bytes); " + std::to_string(layout.nFileSize) + " -> " + std::to_string(gfnFileSize(strFile)) +
                  " bytes\n";
  return result;
}
