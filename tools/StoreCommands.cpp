// tools/StoreCommands.cpp — dump, get, set, add, remove, convert and check.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "Commands.h"
#include "StoreLayout.h"
#include "ToolStore.h"

namespace {

// An INI file cannot give back an int list's or string list's name's
// letter case in its element keys, nor any of the texts below.
const size_t INI_VALUE_MAX = 1023;  // the longest value the store reads back from an INI file

CString fnToCString(const std::string& str) { return CString(str.data(), static_cast<int>(str.size())); }

// Points the store at the file and reads it; a file that cannot be read
// ends the command with what is wrong with it.
void fnOpenAndLoad(CzoToolStore& store, const std::string& strFile, EBackEnd eBackEnd) {
  store.fnOpenFile(fnToCString(strFile), eBackEnd == BACKEND_INI);
  if (store.fnLoadNow()) return;
  // The layout reader finds the same faults the store's load refuses and
  // names them; should it find none, the store's verdict still stands.
  gfnReadLayout(strFile, eBackEnd);
  throw CToolError(ZO_EXIT_UNREADABLE, strFile, "the store cannot read it");
}

// Why the INI back end refused a text, for the message.
std::string fnIniRefusal(int nKind, const std::string& strName, const std::string& strValue) {
  if (strName.find_first_of("\r\n") != std::string::npos) return "the name holds a line break";
  if (strValue.find_first_of("\r\n") != std::string::npos) return "the value holds a line break";
  if (nKind >= 2 && strName.find('=') != std::string::npos) return "a list name holding '=' cannot be a key";
  if (nKind >= 2) return "another list's name differs from this one only in letter case";
  return "it cannot hold this text";
}

bool fnParseInt(const std::string& strText, int& nValue) {
  if (strText.empty()) return false;
  errno = 0;
  char* pszEnd = NULL;
  long lValue = strtol(strText.c_str(), &pszEnd, 10);
  if (errno != 0 || *pszEnd != '\0' || lValue < INT_MIN || lValue > INT_MAX || isspace(static_cast<unsigned char>(strText[0])))
    return false;
  nValue = static_cast<int>(lValue);
  return true;
}

// What an INI file would not give back as written, or empty when it would.
std::string fnIniCannotCarry(const std::string& strText, bool bListName) {
  if (strText.find_first_of("\r\n") != std::string::npos) return "holds a line break";
  // The INI engine trims these bytes around every value it reads.
  static const char s_szBlanks[] = " \t\x0B\x0C\x1A";
  if (!strText.empty() && (memchr(s_szBlanks, strText.front(), sizeof s_szBlanks - 1) ||
                           memchr(s_szBlanks, strText.back(), sizeof s_szBlanks - 1)))
    return "begins or ends with a blank, which an INI file trims";
  if (strText.size() >= 2 && (strText.front() == '"' || strText.front() == '\'') && strText.back() == strText.front())
    return "is wrapped in quotes, which an INI file strips";
  if (strText.size() > INI_VALUE_MAX) return "is longer than the 1023 bytes an INI value is read back with";
  if (bListName && strText.find('=') != std::string::npos) return "holds '=', which a key cannot";
  return std::string();
}

std::string fnLowerAscii(std::string str) {
  for (char& ch : str) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return str;
}

std::string fnCountText(int nCount, const char* pszOne, const char* pszMany) {
  return std::to_string(nCount) + " " + (nCount == 1 ? pszOne : pszMany);
}

const char* const s_apszKindSingular[4] = {"int entry", "string entry", "int list", "string list"};

// Refuses, naming the entry, what the target back end cannot carry, and
// lists that would share element keys there.
void fnCheckConvertible(const std::string& strSource, const SLayout& layout, EBackEnd eTarget) {
  for (int nKind = 0; nKind < 4; nKind++) {
    const std::vector<SLayoutEntry>& arrEntries = layout.arrKinds[nKind];
    for (size_t i = 0; i < arrEntries.size(); i++) {
      const SLayoutEntry& entry = arrEntries[i];
      const std::string strWhere =
          std::string(s_apszKindSingular[nKind]) + " at position " + std::to_string(i) + " (" + gfnQuote(entry.strName) + ")";
      if (nKind >= 2) {
        for (size_t k = 0; k < i; k++) {
          const std::string& strOther = arrEntries[k].strName;
          if (strOther == entry.strName ||
              (eTarget == BACKEND_INI && fnLowerAscii(strOther) == fnLowerAscii(entry.strName)))
            throw CToolError(ZO_EXIT_FAILED, strSource,
                             "cannot convert the " + strWhere + ": the list at position " + std::to_string(k) +
                                 " has the same name" + (strOther == entry.strName ? "" : " but for letter case") +
                                 ", so their elements would share keys");
        }
      }
      if (eTarget != BACKEND_INI) continue;
      std::string strWhy = fnIniCannotCarry(entry.strName, nKind >= 2);
      if (!strWhy.empty()) throw CToolError(ZO_EXIT_FAILED, strSource, "cannot convert the " + strWhere + ": its name " + strWhy);
      if (nKind == 1) strWhy = fnIniCannotCarry(entry.strValue, false);
      for (size_t j = 0; strWhy.empty() && nKind == 3 && j < entry.arrStrings.size(); j++) {
        strWhy = fnIniCannotCarry(entry.arrStrings[j], false);
        if (!strWhy.empty()) strWhy = "element " + std::to_string(j) + " " + strWhy;
      }
      if (!strWhy.empty())
        throw CToolError(ZO_EXIT_FAILED, strSource,
                         "cannot convert the " + strWhere + ": its " + (nKind == 1 ? "value " : "") + strWhy);
    }
  }
}

}  // namespace

SToolResult gfnCmdDump(const std::string& strFile, EBackEnd eBackEnd, bool bJson) {
  gfnCheckToolPath(strFile);
  const EBackEnd eFound = gfnResolveBackEnd(strFile, eBackEnd, true);
  const SLayout layout = gfnReadLayout(strFile, eFound);
  SToolResult result;
  result.strOut = bJson ? gfnLayoutJson(layout).dump(2) + "\n" : gfnLayoutTable(strFile, layout);
  return result;
}

SToolResult gfnCmdValue(EValueOp eOp, const std::string& strFile, EBackEnd eBackEnd, const std::string& strKind,
                        const std::string& strName, bool bHasValue, const std::string& strValue, bool bHasIndex,
                        int nIndex) {
  const int nKind = gfnKindFromName(strKind);
  if (nKind < 0) throw CToolError(ZO_EXIT_USAGE, "KIND must be int, string, int-list or string-list, not " + gfnQuote(strKind));
  const bool bList = nKind >= 2;
  const char* pszOp = eOp == OP_GET ? "get" : eOp == OP_SET ? "set" : eOp == OP_ADD ? "add" : "remove";
  const bool bNeedsValue = eOp == OP_SET || eOp == OP_ADD;
  if (bHasValue != bNeedsValue)
    throw CToolError(ZO_EXIT_USAGE, std::string(pszOp) + (bNeedsValue ? " needs a VALUE" : " takes no VALUE"));
  if (eOp == OP_SET && bList) throw CToolError(ZO_EXIT_USAGE, "set changes an int or a string; append to a list with add");
  if (eOp == OP_ADD && !bList) throw CToolError(ZO_EXIT_USAGE, "add appends to an int-list or a string-list; use set");
  if (bHasIndex && (eOp != OP_GET || !bList))
    throw CToolError(ZO_EXIT_USAGE, "--index picks one element of a list, with get");
  int nValue = 0;
  if (bNeedsValue && (nKind == 0 || nKind == 2) && !fnParseInt(strValue, nValue))
    throw CToolError(ZO_EXIT_USAGE, "VALUE " + gfnQuote(strValue) + " is not a 32-bit int");
  gfnCheckToolPath(strFile);

  // Only set and add make a file that does not exist yet.
  const EBackEnd eFound = gfnResolveBackEnd(strFile, eBackEnd, !bNeedsValue);
  CzoToolStore store;
  fnOpenAndLoad(store, strFile, eFound);
  const CString strKey = fnToCString(strName);
  const std::string strWhat = std::string(g_apszKindNames[nKind]) + " " + gfnQuote(strName);
  SToolResult result;
  if (eOp == OP_GET || eOp == OP_REMOVE) {
    if (!store.fnHasEntry(nKind, strKey)) throw CToolError(ZO_EXIT_FAILED, strFile, "no " + strWhat);
  }
  if (eOp == OP_GET) {
    if (nKind == 0) {
      int n = 0;
      store.fnGetInt(strKey, n);
      result.strOut = std::to_string(n) + "\n";
    } else if (nKind == 1) {
      CString str;
      store.fnGetString(strKey, str);
      result.strOut = std::string(static_cast<LPCTSTR>(str), str.GetLength()) + "\n";
    } else {
      const int nSize = nKind == 2 ? store.fnGetSizeOfIntArray(strKey) : store.fnGetSizeOfStringArray(strKey);
      if (bHasIndex && (nIndex < 0 || nIndex >= nSize))
        throw CToolError(ZO_EXIT_FAILED, strFile,
                         strWhat + " has " + std::to_string(nSize) + " elements, none at index " + std::to_string(nIndex));
      for (int j = bHasIndex ? nIndex : 0; j < (bHasIndex ? nIndex + 1 : nSize); j++) {
        if (nKind == 2) {
          int n = 0;
          store.fnGetIntFromArray(strKey, j, n);
          result.strOut += std::to_string(n) + "\n";
        } else {
          CString str;
          store.fnGetStringFromArray(strKey, j, str);
          result.strOut += std::string(static_cast<LPCTSTR>(str), str.GetLength()) + "\n";
        }
      }
    }
    return result;
  }

  BOOL bDone = FALSE;
  const CString strText = fnToCString(strValue);
  switch (eOp) {
    case OP_SET: bDone = nKind == 0 ? store.fnSetInt(strKey, nValue) : store.fnSetString(strKey, strText); break;
    case OP_ADD: bDone = nKind == 2 ? store.fnArrayAddInt(strKey, nValue) : store.fnArrayAddString(strKey, strText); break;
    default:
      bDone = nKind == 0   ? store.fnRemoveInt(strKey)
              : nKind == 1 ? store.fnRemoveString(strKey)
              : nKind == 2 ? store.fnRemoveIntArray(strKey)
                           : store.fnRemoveStringArray(strKey);
  }
  if (!bDone) {
    if (eFound == BACKEND_INI)
      throw CToolError(ZO_EXIT_FAILED, strFile,
                       std::string("the INI back end refused to ") + pszOp + " the " + strWhat + ": " +
                           fnIniRefusal(nKind, strName, strValue));
    throw CToolError(ZO_EXIT_FAILED, strFile, std::string("could not ") + pszOp + " the " + strWhat);
  }
  if (!store.fnSave()) throw CToolError(ZO_EXIT_FAILED, strFile, "could not be written; the file is unchanged");
  return result;
}

SToolResult gfnCmdCheck(const std::string& strFile, EBackEnd eBackEnd) {
  gfnCheckToolPath(strFile);
  const EBackEnd eFound = gfnResolveBackEnd(strFile, eBackEnd, true);
  CzoToolStore store;
  fnOpenAndLoad(store, strFile, eFound);
  const SLayout layout = gfnReadLayout(strFile, eFound);
  SToolResult result;
  result.strOut = strFile + ": loads as " + (eFound == BACKEND_INI ? "an INI" : "a container") + " file (" +
                  std::to_string(layout.nFileSize) + " bytes): " + fnCountText(store.fnGetCount(0), "int entry", "int entries") +
                  ", " + fnCountText(store.fnGetCount(1), "string entry", "string entries") + ", " +
                  fnCountText(store.fnGetCount(2), "int list", "int lists") + ", " +
                  fnCountText(store.fnGetCount(3), "string list", "string lists") + "\n";
  if (!layout.arrProblems.empty()) {
    const size_t nShown = std::min<size_t>(layout.arrProblems.size(), 20);
    for (size_t i = 0; i < nShown; i++) result.strOut += "  missing: " + layout.arrProblems[i] + "\n";
    if (nShown < layout.arrProblems.size())
      result.strOut += "  ... and " + std::to_string(layout.arrProblems.size() - nShown) + " more\n";
    result.nStatus = ZO_EXIT_FAILED;
    result.strError = strFile + ": loads, but " + std::to_string(layout.arrProblems.size()) +
                      (layout.arrProblems.size() == 1 ? " key that its counts call for is" : " keys that its counts call for are") +
                      " missing (read as 0 or empty)";
  }
  return result;
}

SToolResult gfnCmdConvert(const std::string& strSource, EBackEnd eSourceBackEnd, const std::string& strTarget,
                          EBackEnd eTargetBackEnd) {
  gfnCheckToolPath(strSource);
  gfnCheckToolPath(strTarget);
  const EBackEnd eFound = gfnResolveBackEnd(strSource, eSourceBackEnd, true);
  if (gfnPathExists(strTarget))
    throw CToolError(ZO_EXIT_FAILED, strTarget, "already exists; convert writes a new file and replaces none");
  const SLayout layout = gfnReadLayout(strSource, eFound);
  fnCheckConvertible(strSource, layout, eTargetBackEnd);

  // The store reads the source with its own load and writes every entry, at
  // its position, into a new file beside the target with its own save. The
  // copy is read back and compared before it takes the target's name.
  CzoToolStore store;
  fnOpenAndLoad(store, strSource, eFound);
  const std::string strTemp = strTarget + ".zoundata-" + std::to_string(getpid()) + ".tmp";
  if (gfnPathExists(strTemp)) throw CToolError(ZO_EXIT_FAILED, strTemp, "is in the way; remove it and try again");
  store.fnRetarget(fnToCString(strTemp), eTargetBackEnd == BACKEND_INI);
  if (!store.fnSave()) {
    unlink(strTemp.c_str());
    throw CToolError(ZO_EXIT_FAILED, strTarget, "could not be written");
  }
  std::string strDiffers;
  try {
    const SLayout copy = gfnReadLayout(strTemp, eTargetBackEnd);
    if (gfnLayoutJson(copy) != gfnLayoutJson(layout)) strDiffers = "the copy does not read back as the original";
  } catch (const CToolError& error) {
    strDiffers = "the copy cannot be read back: " + error.m_strMessage;
  }
  if (!strDiffers.empty()) {
    unlink(strTemp.c_str());
    throw CToolError(ZO_EXIT_FAILED, strTarget, strDiffers + "; nothing was written");
  }
  // link() gives the copy the target's name only if nothing has taken it meanwhile.
  if (link(strTemp.c_str(), strTarget.c_str()) != 0) {
    const int nError = errno;
    unlink(strTemp.c_str());
    throw CToolError(ZO_EXIT_FAILED, strTarget,
                     nError == EEXIST ? std::string("already exists; convert writes a new file and replaces none")
                                      : std::string("could not be written: ") + strerror(nError));
  }
  unlink(strTemp.c_str());
  SToolResult result;
  const size_t nEntries = layout.arrKinds[0].size() + layout.arrKinds[1].size() + layout.arrKinds[2].size() +
                          layout.arrKinds[3].size();
  result.strOut = strSource + " (" + gfnBackEndName(eFound) + ") -> " + strTarget + " (" +
                  gfnBackEndName(eTargetBackEnd) + "): " +
                  fnCountText(static_cast<int>(nEntries), "entry", "entries") + "\n";
  return result;
}
