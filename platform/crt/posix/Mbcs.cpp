// platform/crt/posix/Mbcs.cpp — the active code page, our stand-in for the run-time's
// (on Windows the run-time's own serves, win32/Mbcs.cpp).
//
// The code page is one process-wide atomic. Each supported code page maps to
// a 256-entry lead-byte table; the pointer to the active one is swapped
// atomically with it, so a reader never sees a code page with another page's
// table.
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

#include "Mbcs.h"
#include "MbcsInternal.h"

namespace {

// The lead-byte table of one code page.
struct CodePage {
  int m_nCodePage;               // its number
  BOOL m_bHasLeadBytes;          // FALSE: every byte is a character of its own
  unsigned char m_arrLead[256];  // non-zero for a lead byte
};

CodePage sfnMakeCodePage(int nCodePage, int nFirst1, int nLast1, int nFirst2, int nLast2) {
  CodePage cp;
  cp.m_nCodePage = nCodePage;
  memset(cp.m_arrLead, 0, sizeof(cp.m_arrLead));
  for (int c = nFirst1; c >= 0 && c <= nLast1; c++) cp.m_arrLead[c] = 1;
  for (int c = nFirst2; c >= 0 && c <= nLast2; c++) cp.m_arrLead[c] = 1;
  cp.m_bHasLeadBytes = (nFirst1 >= 0 || nFirst2 >= 0) ? TRUE : FALSE;
  return cp;
}

const CodePage g_arrCodePages[] = {
    sfnMakeCodePage(65001, -1, -1, -1, -1),       sfnMakeCodePage(1252, -1, -1, -1, -1),
    sfnMakeCodePage(932, 0x81, 0x9F, 0xE0, 0xFC), sfnMakeCodePage(936, 0x81, 0xFE, -1, -1),
    sfnMakeCodePage(949, 0x81, 0xFE, -1, -1),     sfnMakeCodePage(950, 0x81, 0xFE, -1, -1),
};

// The active code page; NULL until the first question or _setmbcp, when
// the default is taken from the locale (sfnActive).
std::atomic<const CodePage*> g_pActive(NULL);

// The entry of a code page that is among the table's.
const CodePage* sfnFind(int nCodePage) {
  for (const CodePage& cp : g_arrCodePages)
    if (cp.m_nCodePage == nCodePage) return &cp;
  return NULL;
}

// The active code page's entry: on the first question, the default, the
// ANSI code page Windows gives the locale of the environment.
inline const CodePage* sfnActive() {
  const CodePage* pcp = g_pActive.load(std::memory_order_acquire);
  if (pcp != NULL) return pcp;
  const char* pszLocale = getenv("LC_ALL");
  if (pszLocale == NULL || *pszLocale == '\0') pszLocale = getenv("LC_CTYPE");
  if (pszLocale == NULL || *pszLocale == '\0') pszLocale = getenv("LANG");
  const CodePage* pDefault = sfnFind(zoMbcsCodePageOfLocale(pszLocale));
  // A _setmbcp that came first, on another thread, stays.
  const CodePage* pExpected = NULL;
  return g_pActive.compare_exchange_strong(pExpected, pDefault, std::memory_order_acq_rel) ? pDefault : pExpected;
}

}  // namespace

int zoMbcsCodePageOfLocale(const char* pszLocale) {
  // The language and the territory: what stands before '.' and '@'.
  std::string strName = pszLocale != NULL ? pszLocale : "";
  strName = strName.substr(0, strName.find_first_of(".@"));
  const std::string strLanguage = strName.substr(0, strName.find('_'));
  const std::string strTerritory = strName.find('_') == std::string::npos ? "" : strName.substr(strName.find('_') + 1);
  if (strLanguage == "ja") return 932;
  if (strLanguage == "ko") return 949;
  if (strLanguage == "zh") return (strTerritory == "TW" || strTerritory == "HK" || strTerritory == "MO") ? 950 : 936;
  return 1252;
}

BOOL zoMbcsHasLeadBytes() { return sfnActive()->m_bHasLeadBytes; }

const unsigned char* zoMbcsLeadTable(BOOL* pbHasLeadBytes) {
  const CodePage* pcp = sfnActive();
  *pbHasLeadBytes = pcp->m_bHasLeadBytes;
  return pcp->m_arrLead;
}

extern "C" {

int _setmbcp(int nCodePage) {
  const CodePage* pcp = sfnFind(nCodePage);
  if (pcp == NULL) return -1;
  g_pActive.store(pcp, std::memory_order_release);
  return 0;
}

int _getmbcp(void) { return sfnActive()->m_nCodePage; }

int _ismbblead(unsigned int c) {
  if (c > 0xFF) return 0;
  return sfnActive()->m_arrLead[c];
}

int _mbscmp(const unsigned char* s1, const unsigned char* s2) {
  static const unsigned char s_achEmpty[1] = {0};
  if (s1 == NULL) s1 = s_achEmpty;  // NULL compares as the empty string
  if (s2 == NULL) s2 = s_achEmpty;
  const CodePage* pcp = sfnActive();
  if (!pcp->m_bHasLeadBytes) {
    // Every byte is a character: unsigned byte order (strcmp's) is
    // character order.
    return strcmp(reinterpret_cast<const char*>(s1), reinterpret_cast<const char*>(s2));
  }
  // A lead byte and the byte after it are one character, whose value is
  // lead * 256 + trail; a lead byte before the terminator stands alone.
  for (;;) {
    unsigned int c1 = *s1++;
    if (pcp->m_arrLead[c1] && *s1 != 0) c1 = (c1 << 8) | *s1++;
    unsigned int c2 = *s2++;
    if (pcp->m_arrLead[c2] && *s2 != 0) c2 = (c2 << 8) | *s2++;
    if (c1 != c2) return (c1 < c2) ? -1 : 1;
    if (c1 == 0) return 0;
  }
}

}  // extern "C"
