// tools/ApplyCommand.cpp — apply: change lines of any kind (set, add,
// remove) made under one lock, in one load and one save, all or none.
//
// A line is the words of one change, separated by blanks (spaces, tabs):
//   set KIND NAME VALUE      KIND int or string
//   add KIND NAME VALUE...   KIND int-list or string-list
//   remove KIND NAME
// A word that begins with '"' is quoted: it ends at the next '"' that no
// '\' escapes, and \" \\ \n \r \t \xHH stand for a quote, a backslash, LF,
// CR, tab and the byte HH; any other word is taken as it is, brackets,
// commas, '=' and a leading '-' included. A line whose first non-blank byte
// is '[' is a JSON array of the same words (an int a number or a text, a
// text that is not UTF-8 {"hex": "..."}). Blank lines and lines whose first
// non-blank byte is '#' are skipped; a CR before a line's LF is dropped.
#include <string>
#include <vector>

#include "Commands.h"
#include "FileKind.h"
#include "ToolStore.h"

namespace {

// One change line as words, with its number for messages.
struct SChangeLine {
  size_t nLine = 0;
  std::vector<std::string> arrWords;
};

bool fnIsBlank(char ch) { return ch == ' ' || ch == '\t'; }

int fnHexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// The words of a line in the quoted form; strWhere names the line.
std::vector<std::string> fnQuotedWords(const std::string& strLine, const std::string& strWhere) {
  std::vector<std::string> arrWords;
  size_t n = 0;
  for (;;) {
    while (n < strLine.size() && fnIsBlank(strLine[n])) n++;
    if (n == strLine.size()) return arrWords;
    std::string strWord;
    if (strLine[n] != '"') {
      while (n < strLine.size() && !fnIsBlank(strLine[n])) strWord += strLine[n++];
      arrWords.push_back(strWord);
      continue;
    }
    const size_t nOpen = n++;
    for (;;) {
      if (n == strLine.size())
        throw CToolError(ZO_EXIT_USAGE, strWhere + "the quote at byte " + std::to_string(nOpen + 1) + " is not closed");
      const char ch = strLine[n++];
      if (ch == '"') break;
      if (ch != '\\') {
        strWord += ch;
        continue;
      }
      const char chEscape = n < strLine.size() ? strLine[n++] : '\0';
      switch (chEscape) {
        case '"':
        case '\\':
          strWord += chEscape;
          break;
        case 'n':
          strWord += '\n';
          break;
        case 'r':
          strWord += '\r';
          break;
        case 't':
          strWord += '\t';
          break;
        case 'x': {
          const int nHigh = n < strLine.size() ? fnHexDigit(strLine[n]) : -1;
          const int nLow = n + 1 < strLine.size() ? fnHexDigit(strLine[n + 1]) : -1;
          if (nHigh < 0 || nLow < 0)
            throw CToolError(ZO_EXIT_USAGE,
                             strWhere + "\\x at byte " + std::to_string(n - 1) + " is not followed by two hex digits");
          strWord += static_cast<char>(nHigh * 16 + nLow);
          n += 2;
          break;
        }
        default:
          throw CToolError(ZO_EXIT_USAGE, strWhere + "the escape at byte " + std::to_string(n - 1) +
                                              " is none of \\\" \\\\ \\n \\r \\t \\xHH");
      }
    }
    if (n < strLine.size() && !fnIsBlank(strLine[n]))
      throw CToolError(ZO_EXIT_USAGE, strWhere + "the quoted word that ends at byte " + std::to_string(n) +
                                          " runs on without a blank");
    arrWords.push_back(strWord);
  }
}

// The words of a line in the JSON form.
std::vector<std::string> fnJsonWords(const std::string& strLine, const std::string& strWhere) {
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(strLine, nullptr, false);
  if (j.is_discarded() || !j.is_array()) throw CToolError(ZO_EXIT_USAGE, strWhere + "not a JSON array");
  std::vector<std::string> arrWords;
  for (size_t i = 0; i < j.size(); i++) {
    const nlohmann::ordered_json& word = j[i];
    if (word.is_number_integer()) {
      arrWords.push_back(word.is_number_unsigned() ? std::to_string(word.get<unsigned long long>())
                                                   : std::to_string(word.get<long long>()));
    } else {
      arrWords.push_back(gfnBytesFromJson(word, strWhere + "word " + std::to_string(i + 1)));
    }
  }
  return arrWords;
}

std::vector<SChangeLine> fnChangeLines(const std::string& strText, const std::string& strInput) {
  std::vector<SChangeLine> arrLines;
  size_t nLine = 0;
  for (size_t nStart = 0; nStart < strText.size();) {
    size_t nEnd = strText.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = strText.size();
    std::string strLine = strText.substr(nStart, nEnd - nStart);
    nStart = nEnd + 1;
    nLine++;
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    size_t nFirst = 0;
    while (nFirst < strLine.size() && fnIsBlank(strLine[nFirst])) nFirst++;
    if (nFirst == strLine.size() || strLine[nFirst] == '#') continue;
    const std::string strWhere = strInput + ", line " + std::to_string(nLine) + ": ";
    SChangeLine line;
    line.nLine = nLine;
    line.arrWords = strLine[nFirst] == '[' ? fnJsonWords(strLine, strWhere) : fnQuotedWords(strLine, strWhere);
    arrLines.push_back(line);
  }
  return arrLines;
}

// The change a line stands for; a usage error naming the line otherwise.
SToolChange fnChangeOf(const SChangeLine& line, const std::string& strWhere, bool bMissingOk) {
  const std::vector<std::string>& arrWords = line.arrWords;
  const std::string& strVerb = arrWords[0];
  SToolChange change;
  if (strVerb == "set") {
    change.eOp = CHANGE_SET;
  } else if (strVerb == "add") {
    change.eOp = CHANGE_ADD;
  } else if (strVerb == "remove") {
    change.eOp = CHANGE_REMOVE;
  } else {
    throw CToolError(ZO_EXIT_USAGE, strWhere + gfnQuote(strVerb) + " is no change (set, add or remove)");
  }
  const char* pszForm = change.eOp == CHANGE_SET   ? "set KIND NAME VALUE"
                        : change.eOp == CHANGE_ADD ? "add KIND NAME VALUE..."
                                                   : "remove KIND NAME";
  if (arrWords.size() < 2) throw CToolError(ZO_EXIT_USAGE, strWhere + "KIND is missing (" + pszForm + ")");
  change.nKind = gfnKindFromName(arrWords[1]);
  if (change.nKind < 0)
    throw CToolError(ZO_EXIT_USAGE,
                     strWhere + "KIND must be int, string, int-list or string-list, not " + gfnQuote(arrWords[1]));
  const bool bList = change.nKind >= 2;
  if (change.eOp == CHANGE_SET && bList)
    throw CToolError(ZO_EXIT_USAGE, strWhere + "set changes an int or a string; append to a list with add");
  if (change.eOp == CHANGE_ADD && !bList)
    throw CToolError(ZO_EXIT_USAGE, strWhere + "add appends to an int-list or a string-list; use set");
  const size_t nWords = arrWords.size();
  const bool bFits = change.eOp == CHANGE_SET ? nWords == 4 : change.eOp == CHANGE_ADD ? nWords >= 4 : nWords == 3;
  if (!bFits)
    throw CToolError(ZO_EXIT_USAGE, strWhere + std::to_string(nWords) + " words where the change is " + pszForm);
  change.strName = arrWords[2];
  change.bMissingOk = bMissingOk;
  for (size_t i = 3; i < nWords; i++) {
    if (change.nKind == 1 || change.nKind == 3) {
      change.arrTexts.push_back(arrWords[i]);
      continue;
    }
    int nValue = 0;
    if (!gfnParseInt(arrWords[i], nValue))
      throw CToolError(ZO_EXIT_USAGE, strWhere + "VALUE " + gfnQuote(arrWords[i]) + " of " + gfnQuote(change.strName) +
                                          " is not a 32-bit int (decimal)");
    change.arrInts.push_back(nValue);
  }
  return change;
}

}  // namespace

SToolResult gfnCmdApply(const std::string& strFile, const SChangeOptions& options, const std::string& strInput,
                        bool bMissingOk) {
  gfnCheckToolPath(strFile);
  // Every line is read and understood before the file is touched.
  const std::string strInputName = gfnInputName(strInput);
  const std::vector<SChangeLine> arrLines = fnChangeLines(gfnReadInput(strInput), strInputName);
  std::vector<SToolChange> arrChanges;
  std::vector<std::string> arrWhere;
  for (const SChangeLine& line : arrLines) {
    arrWhere.push_back(strInputName + ", line " + std::to_string(line.nLine) + ": ");
    arrChanges.push_back(fnChangeOf(line, arrWhere.back(), bMissingOk));
  }
  if (arrChanges.empty()) return SToolResult();

  // One lock, one load, every change, one save: a change the store refuses
  // ends the command before the save, and the file stays as it was.
  CzoToolFileLock lock;
  lock.fnTake(strFile, options.nWaitMs, options.bParents);
  const EBackEnd eFound = gfnResolveBackEnd(strFile, options.eBackEnd, FILE_CHANGE);
  CzoToolStore store;
  store.fnOpenAndLoad(strFile, eFound);
  bool bChanged = false;
  for (size_t i = 0; i < arrChanges.size(); i++)
    bChanged = store.fnApply(strFile, eFound, arrChanges[i], arrWhere[i]) || bChanged;
  // Removals of what is not there change nothing, and make no file.
  if (bChanged) store.fnSaveOrThrow(strFile);
  return SToolResult();
}
