// platform/crt/posix/Mbcs.cpp — the active code page, our stand-in for the run-time's
// (on Windows the run-time's own serves, win32/Mbcs.cpp).
//
// The code page is one process-wide atomic. Each supported code page maps to
// a 256-entry lead-byte table; the pointer to the active one is swapped
// atomically with it, so a reader never sees a code page with another page's
// table.
#include <string.h>

#include <atomic>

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

// The active code page; the default is the first entry (65001).
std::atomic<const CodePage*> g_pActive(&g_arrCodePages[0]);

}  // namespace

BOOL zoMbcsHasLeadBytes() { return g_pActive.load(std::memory_order_acquire)->m_bHasLeadBytes; }

const unsigned char* zoMbcsLeadTable(BOOL* pbHasLeadBytes) {
  const CodePage* pcp = g_pActive.load(std::memory_order_acquire);
  *pbHasLeadBytes = pcp->m_bHasLeadBytes;
  return pcp->m_arrLead;
}

extern "C" {

int _setmbcp(int nCodePage) {
  for (const CodePage& cp : g_arrCodePages) {
    if (cp.m_nCodePage == nCodePage) {
      g_pActive.store(&cp, std::memory_order_release);
      return 0;
    }
  }
  return -1;
}

int _getmbcp(void) { return g_pActive.load(std::memory_order_acquire)->m_nCodePage; }

int _ismbblead(unsigned int c) {
  if (c > 0xFF) return 0;
  return g_pActive.load(std::memory_order_acquire)->m_arrLead[c];
}

int _mbscmp(const unsigned char* s1, const unsigned char* s2) {
  static const unsigned char s_achEmpty[1] = {0};
  if (s1 == NULL) s1 = s_achEmpty;  // NULL compares as the empty string
  if (s2 == NULL) s2 = s_achEmpty;
  const CodePage* pcp = g_pActive.load(std::memory_order_acquire);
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
