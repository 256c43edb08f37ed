// fuzz/journal_fuzz.cpp — the journal on random call sequences: lines at
// chosen times (some holding line breaks), timer pumps and flushes, in a
// file that starts empty. Invariants: a line with a line break gets -1;
// afterwards each section's "count" equals the numbered lines present
// (0000 up to count-1, nothing past it), and the counts add up to the lines
// accepted.
//
// Input: operations of three bytes (kind, hour and minute, line).
#include <time.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Profile.h"
#include "zoTimeBombData.h"

namespace {

const char* const kLines[] = {"started", "a=b", "[x]", "  padded  ", "", "\"quoted\"", "two\nlines", "cr\rhere", ";c"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static bool s_bTz = [] {
#ifdef _WIN32
    _putenv_s("TZ", "UTC");
#else
    setenv("TZ", "UTC", 1);
#endif
    tzset();
    return true;
  }();
  (void)s_bTz;
  std::string strDir = zofuzz::Folder() + "/";
  std::string strPath = strDir + "Nj";
  unlink(strPath.c_str());
  zofuzz::CInput in(pData, nSize);
  long nAccepted = 0;
  {
    CzoTimeBombData journal;
    journal.initTimeBomb(strDir.c_str(), "j", 3600);
    for (int nOps = 0; !in.Empty() && nOps < 200; nOps++) {
      uint8_t nKind = in.Byte(), nWhen = in.Byte(), nLine = in.Byte();
      if (nKind % 8 == 6) {
        journal.pumpTimeBomb(nWhen & 1);
        continue;
      }
      if (nKind % 8 == 7) {
        journal.fnUpdateData();
        continue;
      }
      std::string strLine = kLines[nLine % (sizeof kLines / sizeof kLines[0])];
      CTime time(2024, 3, 5 + nKind % 2, nWhen % 24, nWhen % 60, nLine % 60);
      int n = journal.fnAddBombString(time, strLine.c_str());
      if (strLine.find_first_of("\r\n") != std::string::npos) {
        FUZZ_CHECK(n == -1, "a line with a break was taken");
      } else {
        FUZZ_CHECK(n >= 0, "a line was refused: " + strLine);
        nAccepted++;
      }
    }
  }
  // Every section the file holds.
  std::vector<char> buf(1 << 16);
  DWORD nList =
      GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), static_cast<DWORD>(buf.size()), strPath.c_str());
  long nTotal = 0;
  for (const char* psz = buf.data(); psz < buf.data() + nList && *psz != '\0'; psz += strlen(psz) + 1) {
    char sz[64], szKey[32];
    GetPrivateProfileStringA(psz, "count", "", sz, sizeof sz, strPath.c_str());
    long nCount = atol(sz);
    FUZZ_CHECK(nCount > 0, std::string("section without a count: ") + psz);
    for (long i = 0; i <= nCount; i++) {
      snprintf(szKey, sizeof szKey, "%04ld", i);
      DWORD n = GetPrivateProfileStringA(psz, szKey, "\x01", sz, sizeof sz, strPath.c_str());
      bool bPresent = !(n == 1 && sz[0] == '\x01');
      FUZZ_CHECK(bPresent == (i < nCount),
                 std::string(psz) + " " + szKey + (bPresent ? " past the count" : " missing"));
    }
    nTotal += nCount;
  }
  FUZZ_CHECK(nTotal == nAccepted, "counts " + std::to_string(nTotal) + " for " + std::to_string(nAccepted) + " lines");
  return 0;
}
