// tools/JournalCommands.cpp — journal (lines from standard input) and
// journal-show (a journal file's sections and lines).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <iostream>
#include <vector>

#include "Commands.h"
#include "StoreLayout.h"
#include "zoUnData.h"

namespace {

// The journal as the tool drives it: it can tell whether lines are still
// waiting after a flush, which is how a failed write shows.
class CzoToolJournal : public CzoTimeBombData {
 public:
  int fnGetPending() const { return m_arrLines.GetSize(); }
  std::string fnGetFile() const { return std::string(static_cast<LPCTSTR>(m_strFile), m_strFile.GetLength()); }
};

// One section of a journal file.
struct SJournalSection {
  std::string strName;                // "%02d%02d%02d" of the batch's first line
  bool bHasCount = false;             // the key "count" is present
  long long nCount = 0;               // its value
  std::vector<std::string> arrLines;  // lines "%04d" from 0 to count-1
  std::vector<bool> arrPresent;       // whether each of those keys is present
};

const char s_szAbsent[] = "\x01zoundata-absent\x01";

std::vector<SJournalSection> fnReadJournal(const std::string& strFile) {
  if (gfnResolveBackEnd(strFile, BACKEND_DETECT, true) != BACKEND_INI)
    throw CToolError(ZO_EXIT_UNREADABLE, strFile, "is a container file, not a journal");
  CProfileBatch batch(strFile.c_str());
  if (!batch.IsOpen()) throw CToolError(ZO_EXIT_UNREADABLE, strFile, "cannot be read");
  const long long nFileSize = static_cast<long long>(batch.GetFileSize());
  // Room for the whole file: no line or list of sections can be longer.
  std::vector<char> buffer(static_cast<size_t>(nFileSize) + 64);
  const DWORD dwSize = static_cast<DWORD>(buffer.size());
  const char* pszFile = strFile.c_str();

  std::vector<std::string> arrNames;
  GetPrivateProfileStringA(NULL, NULL, "", buffer.data(), dwSize, pszFile);
  for (const char* psz = buffer.data(); *psz; psz += strlen(psz) + 1) arrNames.push_back(psz);

  std::vector<SJournalSection> arrSections;
  for (const std::string& strName : arrNames) {
    SJournalSection section;
    section.strName = strName;
    GetPrivateProfileStringA(strName.c_str(), "count", s_szAbsent, buffer.data(), dwSize, pszFile);
    section.bHasCount = strcmp(buffer.data(), s_szAbsent) != 0;
    section.nCount = section.bHasCount ? atoll(buffer.data()) : 0;
    if (section.nCount > nFileSize)
      throw CToolError(ZO_EXIT_UNREADABLE, strFile,
                       "damaged: the count of section [" + strName + "] is " + std::to_string(section.nCount) +
                           ", more than the file's " + std::to_string(nFileSize) + " bytes can hold");
    for (long long i = 0; i < section.nCount; i++) {
      char szKey[32];
      snprintf(szKey, sizeof szKey, "%04lld", i);
      GetPrivateProfileStringA(strName.c_str(), szKey, s_szAbsent, buffer.data(), dwSize, pszFile);
      const bool bPresent = strcmp(buffer.data(), s_szAbsent) != 0;
      section.arrPresent.push_back(bPresent);
      section.arrLines.push_back(bPresent ? buffer.data() : "");
    }
    arrSections.push_back(section);
  }
  return arrSections;
}

}  // namespace

std::string gfnJournalTable(const std::string& strFile) {
  const std::vector<SJournalSection> arrSections = fnReadJournal(strFile);
  std::string strOut = strFile + " (journal, " + std::to_string(arrSections.size()) +
                       (arrSections.size() == 1 ? " section)\n" : " sections)\n");
  for (const SJournalSection& section : arrSections) {
    strOut += "[" + section.strName + "] " +
              (section.bHasCount ? std::to_string(section.nCount) + (section.nCount == 1 ? " line" : " lines")
                                 : std::string("no count")) +
              "\n";
    for (size_t i = 0; i < section.arrLines.size(); i++) {
      char szKey[32];
      snprintf(szKey, sizeof szKey, "%04zu", i);
      strOut += std::string("  ") + szKey + " " +
                (section.arrPresent[i] ? gfnQuote(section.arrLines[i]) : std::string("(missing)")) + "\n";
    }
  }
  return strOut;
}

SToolResult gfnCmdJournalShow(const std::string& strFile, EBackEnd eBackEnd, bool bJson) {
  gfnCheckToolPath(strFile);
  if (eBackEnd == BACKEND_CONTAINER) throw CToolError(ZO_EXIT_USAGE, "a journal is always an INI file; leave out --container");
  SToolResult result;
  if (!bJson) {
    result.strOut = gfnJournalTable(strFile);
    return result;
  }
  nlohmann::ordered_json arr = nlohmann::ordered_json::array();
  for (const SJournalSection& section : fnReadJournal(strFile)) {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (size_t i = 0; i < section.arrLines.size(); i++)
      lines.push_back(section.arrPresent[i] ? gfnJsonText(section.arrLines[i]) : nlohmann::ordered_json());
    nlohmann::ordered_json j = {{"section", gfnJsonText(section.strName)}, {"lines", lines}};
    j["count"] = section.bHasCount ? nlohmann::ordered_json(section.nCount) : nlohmann::ordered_json();
    arr.push_back(j);
  }
  result.strOut = arr.dump(2) + "\n";
  return result;
}

SToolResult gfnCmdJournal(const std::string& strFolder, const std::string& strName, int nDelay) {
  if (nDelay < 1) throw CToolError(ZO_EXIT_USAGE, "--delay must be at least 1 second");
  // The journal's file is FOLDER, then "N", then NAME (the data-file path rule).
  const std::string strPath = strFolder + "N" + strName;
  gfnCheckToolPath(strPath);
  // The journal makes no folders; the tool makes the one its file goes in.
  const size_t nSlash = strPath.rfind('/');
  if (nSlash != std::string::npos && nSlash > 0) gfnBuildFolders(CString(strPath.substr(0, nSlash).c_str()));

  CzoToolJournal journal;
  if (!journal.initTimeBomb(CString(strFolder.c_str()), CString(strName.c_str()), nDelay))
    throw CToolError(ZO_EXIT_FAILED, strPath, "the journal could not be opened");
  long long nLines = 0;
  std::string strLine;
  while (std::getline(std::cin, strLine)) {
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    const int nResult = journal.fnAddBombString(CTime::GetCurrentTime(),
                                                CString(strLine.data(), static_cast<int>(strLine.size())));
    if (nResult < 0)
      throw CToolError(ZO_EXIT_FAILED, strPath,
                       "line " + std::to_string(nLines + 1) + " was refused (the previous batch could not be written)");
    nLines++;
    journal.pumpTimeBomb(0);
  }
  journal.fnUpdateData();
  if (journal.fnGetPending() > 0)
    throw CToolError(ZO_EXIT_FAILED, strPath,
                     "could not be written; " + std::to_string(journal.fnGetPending()) + " lines were not saved");
  SToolResult result;
  result.strOut = strPath + ": " + std::to_string(nLines) + (nLines == 1 ? " line" : " lines") + " added\n";
  return result;
}
