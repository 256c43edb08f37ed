// tools/DemoCommand.cpp — demo: the library at work, for a newcomer.
//
// In a folder of its own it makes a store in each back end the way a host
// does (fnLoad with a folder and a file name), sets values of every kind,
// lets the destructor save them, opens the file again with a new object and
// reads every value back; then it writes a few journal lines. At the end it
// shows what each file holds.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <zoUnData/zoUnData.h>

#include "Commands.h"
#include "FileKind.h"
#include "StoreLayout.h"
#include "ToolPlatform.h"
#include "ToolStore.h"

namespace {

// A store on a plain INI file: a host chooses the back end by deriving.
class CzoIniData : public CzoUndefData {
 public:
  CzoIniData() { m_bUseProfile = TRUE; }
};

std::string fnText(const CString& str) { return std::string(static_cast<LPCTSTR>(str), str.GetLength()); }

void fnExpect(BOOL bResult, const std::string& strFile, const std::string& strWhat) {
  if (!bResult) throw CToolError(ZO_EXIT_REFUSED, strFile, "the demo could not " + strWhat);
}

// Fills the store (lists are removed first, so a second run shows the same).
void fnFill(CzoUndefData& store, const std::string& strFile) {
  fnExpect(store.fnSetInt("answer", 42), strFile, "set the int \"answer\"");
  fnExpect(store.fnSetInt("visits", -3), strFile, "set the int \"visits\"");
  fnExpect(store.fnSetString("greeting", "hello, world"), strFile, "set the string \"greeting\"");
  fnExpect(store.fnRemoveIntArray("primes") && store.fnRemoveStringArray("colours"), strFile, "remove the lists");
  for (int n : {2, 3, 5, 7}) fnExpect(store.fnArrayAddInt("primes", n), strFile, "add to the int list \"primes\"");
  for (const char* psz : {"red", "green", "blue"})
    fnExpect(store.fnArrayAddString("colours", psz), strFile, "add to the string list \"colours\"");
}

// Reads every value back through a new object and says what it found.
std::string fnReadBack(CzoUndefData& store, const std::string& strFile) {
  std::string strOut;
  int n = 0;
  CString str;
  fnExpect(store.fnGetInt("answer", n) && n == 42, strFile, "read back the int \"answer\"");
  strOut += "  fnGetInt(\"answer\") = " + std::to_string(n) + "\n";
  fnExpect(store.fnGetInt("visits", n) && n == -3, strFile, "read back the int \"visits\"");
  strOut += "  fnGetInt(\"visits\") = " + std::to_string(n) + "\n";
  fnExpect(store.fnGetString("greeting", str) && str == "hello, world", strFile, "read back the string \"greeting\"");
  strOut += "  fnGetString(\"greeting\") = " + gfnQuote(fnText(str)) + "\n";
  const int nPrimes = store.fnGetSizeOfIntArray("primes");
  fnExpect(nPrimes == 4, strFile, "read back the int list \"primes\"");
  strOut += "  \"primes\":";
  for (int i = 0; i < nPrimes; i++) {
    fnExpect(store.fnGetIntFromArray("primes", i, n), strFile, "read an element of \"primes\"");
    strOut += " " + std::to_string(n);
  }
  const int nColours = store.fnGetSizeOfStringArray("colours");
  fnExpect(nColours == 3, strFile, "read back the string list \"colours\"");
  strOut += "\n  \"colours\":";
  for (int i = 0; i < nColours; i++) {
    fnExpect(store.fnGetStringFromArray("colours", i, str), strFile, "read an element of \"colours\"");
    strOut += " " + gfnQuote(fnText(str));
  }
  return strOut + "\n";
}

std::string fnFileText(const std::string& strFile) {
  std::ifstream file(strFile, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs the store part of the demo in one back end: one object fills the
// store and is destroyed, which saves it; a new object reads it back.
template <class TStore>
std::string fnStoreDemo(const std::string& strDir, const std::string& strName, EBackEnd eBackEnd) {
  const std::string strFile = strDir + "/N" + strName;
  const CString strFolder((strDir + "/").c_str());
  std::string strOut = "== the store, " + std::string(gfnBackEndName(eBackEnd)) + " back end ==\n";
  strOut += "fnLoad(\"" + strDir + "/\", \"" + strName + "\") names the file " + strFile + "\n";
  {
    TStore first;
    first.fnLoad(strFolder, strName.c_str());
    fnFill(first, strFile);
  }
  strOut += "set 2 ints, 1 string, an int list and a string list; the destructor saved them\n";
  TStore second;
  second.fnLoad(strFolder, strName.c_str());
  strOut += "a new object, pointed at the same file, reads them back:\n" + fnReadBack(second, strFile);
  return strOut;
}

}  // namespace

SToolResult gfnCmdDemo(const std::string& strDirArg) {
  std::string strDir = strDirArg;
  if (strDir.empty()) {
    // A new folder under the temporary folder, so the demo leaves nothing
    // where it was run.
    const std::string strPrefix = gfnTempFolder() + "/zoundata-demo-";
    strDir = gfnMakeTempFolder(strPrefix);
    if (strDir.empty())
      throw CToolError(ZO_EXIT_REFUSED, strPrefix + "XXXXXX", "could not make a folder for the demo there");
  }
  while (strDir.size() > 1 && gfnIsSeparator(strDir.back())) strDir.pop_back();
  gfnCheckToolPath(strDir);
  gfnMakeFolders(strDir);
  struct stat st;
  if (stat(strDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw CToolError(ZO_EXIT_REFUSED, strDir, "is not a folder and could not be made");

  std::string strOut = "zoUnData " + std::string(zoUnDataVersion()) + " demo, in the folder " + strDir + "\n\n";
  std::vector<std::string> arrStores;
  strOut += fnStoreDemo<CzoUndefData>(strDir, "store.dat", BACKEND_CONTAINER) + "\n";
  arrStores.push_back(strDir + "/Nstore.dat");
  strOut += fnStoreDemo<CzoIniData>(strDir, "store.ini", BACKEND_INI) + "\n";
  arrStores.push_back(strDir + "/Nstore.ini");

  const std::string strJournal = strDir + "/Njournal.ini";
  strOut += "== the journal ==\n";
  {
    CzoTimeBombData journal;
    fnExpect(journal.initTimeBomb((strDir + "/").c_str(), "journal.ini", 60), strJournal, "open the journal");
    const CTime now = CTime::GetCurrentTime();
    for (const char* psz : {"demo started", "values set in both back ends", "demo finished"})
      fnExpect(journal.fnAddBombString(now, psz) >= 0, strJournal, "add a journal line");
    journal.fnUpdateData();
  }
  strOut += "initTimeBomb(\"" + strDir + "/\", \"journal.ini\", 60), three lines, fnUpdateData: " + strJournal + "\n\n";

  strOut += "== what the files hold ==\n";
  for (const std::string& strFile : arrStores) {
    const SLayout layout = gfnReadLayout(strFile, gfnResolveBackEnd(strFile, BACKEND_DETECT, FILE_READ));
    strOut += gfnLayoutTable(strFile, layout);
    if (layout.eBackEnd == BACKEND_INI) strOut += "its text:\n" + fnFileText(strFile);
    strOut += "\n";
  }
  strOut += gfnJournalTable(strJournal) + "its text:\n" + fnFileText(strJournal);
  SToolResult result;
  result.strOut = strOut;
  return result;
}
