// examples/store-roundtrip/main.cpp — a host that keeps values in a
// CzoUndefData across two runs, in both back ends.
//
//   store-roundtrip write <folder>   sets an int, a string, an int list and a
//                                    string list in a container file and in an
//                                    INI file under <folder>; the stores write
//                                    their files as they are destroyed
//   store-roundtrip check <folder>   reads them back; exit 0 when every value
//                                    is there as written
#include <stdio.h>
#include <string.h>

#include <zoUnData/zoUnData.h>

// The store chooses its back end through a protected member: a host derives
// a class to pick the INI file.
class CHostStore : public CzoUndefData {
 public:
  explicit CHostStore(BOOL bUseProfile) { m_bUseProfile = bUseProfile; }
};

static const char* const kNames[] = {"alpha", "beta", "gamma"};

static bool fnWrite(const CString& strFolder, BOOL bUseProfile) {
  CHostStore store(bUseProfile);
  store.fnLoad(strFolder, bUseProfile ? "store.ini" : "store.dat");
  bool bOk =
      store.fnSetInt("answer", 42) && store.fnSetInt("negative", -7) && store.fnSetString("greeting", "hello, world");
  for (int i = 0; i < 3; i++) {
    bOk = bOk && store.fnArrayAddInt("primes", i == 0 ? 2 : (i == 1 ? 3 : 5));
    bOk = bOk && store.fnArrayAddString("names", kNames[i]);
  }
  return bOk;  // the destructor writes the file
}

static bool fnCheck(const CString& strFolder, BOOL bUseProfile) {
  const char* pszWhich = bUseProfile ? "INI file" : "container file";
  CHostStore store(bUseProfile);
  store.fnLoad(strFolder, bUseProfile ? "store.ini" : "store.dat");
  int n = 0;
  CString str;
  if (!store.fnGetInt("answer", n) || n != 42) return fprintf(stderr, "%s: int answer\n", pszWhich), false;
  if (!store.fnGetInt("negative", n) || n != -7) return fprintf(stderr, "%s: int negative\n", pszWhich), false;
  if (!store.fnGetString("greeting", str) || str != "hello, world")
    return fprintf(stderr, "%s: string greeting\n", pszWhich), false;
  static const int kPrimes[] = {2, 3, 5};
  if (store.fnGetSizeOfIntArray("primes") != 3) return fprintf(stderr, "%s: int list size\n", pszWhich), false;
  if (store.fnGetSizeOfStringArray("names") != 3) return fprintf(stderr, "%s: string list size\n", pszWhich), false;
  for (int i = 0; i < 3; i++) {
    if (!store.fnGetIntFromArray("primes", i, n) || n != kPrimes[i])
      return fprintf(stderr, "%s: int list element %d\n", pszWhich, i), false;
    if (!store.fnGetStringFromArray("names", i, str) || str != kNames[i])
      return fprintf(stderr, "%s: string list element %d\n", pszWhich, i), false;
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "write") != 0 && strcmp(argv[1], "check") != 0)) {
    fprintf(stderr, "usage: %s write|check <folder>\n", argv[0]);
    return 2;
  }
  // The store's file is the folder text, "N", then the file name.
  CString strFolder(argv[2]);
  strFolder += "/";
  bool bWrite = strcmp(argv[1], "write") == 0;
  bool bOk = true;
  for (int nBackEnd = 0; nBackEnd < 2; nBackEnd++) {
    BOOL bUseProfile = nBackEnd == 1;
    bool bDone = bWrite ? fnWrite(strFolder, bUseProfile) : fnCheck(strFolder, bUseProfile);
    if (!bDone) {
      fprintf(stderr, "%s failed (%s)\n", argv[1], bUseProfile ? "INI file" : "container file");
      bOk = false;
    }
  }
  return bOk ? 0 : 1;
}
