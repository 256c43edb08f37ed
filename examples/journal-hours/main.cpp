// examples/journal-hours/main.cpp — a host that keeps a journal over two
// simulated hours, then reads the journal file back and checks it.
//
// Usage: journal-hours <folder>
// The journal file is <folder>/Njournal.ini (the folder must exist; any old
// file there is replaced). The program prints each section with its count
// and exits with 0 when the file holds exactly the lines written, under the
// sections of each batch's first line, with the right counts; 1 otherwise.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include <zoUnData/zoUnData.h>

namespace {

struct SLine {
  int nHour, nMin, nSec;  // local time of day the host gives with the line
  const char* pszText;    // the line
};

// The value of a key, read through the profile function ("" when absent).
std::string fnRead(const std::string& strFile, const char* pszSection, const char* pszKey) {
  char achBuffer[1024];
  GetPrivateProfileStringA(pszSection, pszKey, "", achBuffer, sizeof achBuffer, strFile.c_str());
  return achBuffer;
}

// The file's section names, in file order.
std::vector<std::string> fnSections(const std::string& strFile) {
  std::vector<char> buffer(4096);
  DWORD nCopied =
      GetPrivateProfileStringA(NULL, NULL, "", buffer.data(), static_cast<DWORD>(buffer.size()), strFile.c_str());
  std::vector<std::string> arrNames;
  for (DWORD i = 0; i < nCopied;) {
    std::string strName(&buffer[i]);
    arrNames.push_back(strName);
    i += static_cast<DWORD>(strName.size()) + 1;
  }
  return arrNames;
}

// The whole file as bytes.
std::string fnBytes(const std::string& strFile) {
  std::string strBytes;
  FILE* pFile = fopen(strFile.c_str(), "rb");
  if (pFile == NULL) return strBytes;
  char achBuffer[4096];
  size_t n;
  while ((n = fread(achBuffer, 1, sizeof achBuffer, pFile)) > 0) strBytes.append(achBuffer, n);
  fclose(pFile);
  return strBytes;
}

int nFailures = 0;

void fnCheck(bool bOk, const std::string& strWhat) {
  if (!bOk) {
    fprintf(stderr, "journal-hours: FAILED: %s\n", strWhat.c_str());
    nFailures++;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: journal-hours <folder>\n");
    return 2;
  }
  // A fixed zone, so that the sections do not depend on the machine's.
  setenv("TZ", "UTC0", 1);
  tzset();

  const std::string strFolder = std::string(argv[1]) + "/";
  const std::string strFile = strFolder + "Njournal.ini";
  remove(strFile.c_str());

  // The first hour's batch opens at 10:15:00; the line at 11:00:00 writes
  // it and opens the second hour's batch, which a flush writes once and
  // the destructor once more.
  const SLine aLines[] = {
      {10, 15, 0, "hour one, first line"},  {10, 20, 30, "hour one, second line"},
      {10, 59, 59, "hour one, last line"},  {11, 0, 0, "hour two, first line"},
      {11, 30, 0, "hour two, second line"}, {11, 45, 0, "hour two, after a flush"},
  };
  const int anIndex[] = {0, 1, 2, 0, 1, 0};
  {
    CzoTimeBombData journal;
    fnCheck(journal.initTimeBomb(strFolder.c_str(), "journal.ini", 60) == TRUE, "initTimeBomb");
    for (size_t i = 0; i < sizeof aLines / sizeof aLines[0]; i++) {
      const SLine& line = aLines[i];
      if (i == 5) journal.fnUpdateData();
      int nIndex = journal.fnAddBombString(CTime(2024, 3, 14, line.nHour, line.nMin, line.nSec), line.pszText);
      fnCheck(nIndex == anIndex[i], std::string("index of \"") + line.pszText + "\"");
    }
  }

  const std::vector<std::string> arrSections = fnSections(strFile);
  for (const std::string& strSection : arrSections)
    printf("[%s] count=%s\n", strSection.c_str(), fnRead(strFile, strSection.c_str(), "count").c_str());

  fnCheck(arrSections == std::vector<std::string>{"101500", "110000"}, "sections 101500 and 110000");
  fnCheck(fnRead(strFile, "101500", "count") == "3", "count of 101500");
  fnCheck(fnRead(strFile, "110000", "count") == "3", "count of 110000");
  const char* const apszKeys[] = {"0000", "0001", "0002", "0000", "0001", "0002"};
  for (size_t i = 0; i < 6; i++) {
    const char* pszSection = i < 3 ? "101500" : "110000";
    fnCheck(fnRead(strFile, pszSection, apszKeys[i]) == aLines[i].pszText, std::string(pszSection) + " " + apszKeys[i]);
  }
  fnCheck(fnBytes(strFile) ==
              "[101500]\r\ncount=3\r\n0000=hour one, first line\r\n0001=hour one, second line\r\n"
              "0002=hour one, last line\r\n[110000]\r\ncount=3\r\n0000=hour two, first line\r\n"
              "0001=hour two, second line\r\n0002=hour two, after a flush\r\n",
          "the file's bytes");

  if (nFailures != 0) return 1;
  printf("journal-hours: %zu lines in %zu sections, as written\n", sizeof aLines / sizeof aLines[0],
         arrSections.size());
  return 0;
}
