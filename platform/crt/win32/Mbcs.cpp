// platform/crt/win32/Mbcs.cpp — the active code page on Windows: the run-time's
// own (_setmbcp, _getmbcp, _ismbblead, _mbscmp), whose lead bytes the case
// fold reads from a table made once per code page.
#include <mbctype.h>
#include <string.h>

#include <atomic>
#include <mutex>

#include "Mbcs.h"
#include "MbcsInternal.h"

namespace {

// The lead bytes of one code page, as the run-time answers for it.
struct CLeadTable {
  int m_nCodePage;
  BOOL m_bHasLeadBytes;
  unsigned char m_arrLead[256];
};

// Tables made so far (a process sees few code pages); the last one used.
const int kMaxTables = 16;
std::mutex g_mutexTables;
CLeadTable g_arrTables[kMaxTables];
int g_nTables = 0;
std::atomic<const CLeadTable*> g_pLast(NULL);

// The table of the run-time's active code page.
const CLeadTable* sfnActiveTable() {
  const int nCodePage = _getmbcp();
  const CLeadTable* p = g_pLast.load(std::memory_order_acquire);
  if (p != NULL && p->m_nCodePage == nCodePage) return p;
  std::lock_guard<std::mutex> guard(g_mutexTables);
  for (int i = 0; i < g_nTables; i++) {
    if (g_arrTables[i].m_nCodePage != nCodePage) continue;
    g_pLast.store(&g_arrTables[i], std::memory_order_release);
    return &g_arrTables[i];
  }
  // A new code page: its table, in the next slot (the last one is reused
  // when every slot is taken).
  CLeadTable& table = g_arrTables[g_nTables < kMaxTables ? g_nTables++ : kMaxTables - 1];
  table.m_nCodePage = nCodePage;
  table.m_bHasLeadBytes = FALSE;
  for (int c = 0; c < 256; c++) {
    table.m_arrLead[c] = _ismbblead(static_cast<unsigned int>(c)) ? 1 : 0;
    if (table.m_arrLead[c]) table.m_bHasLeadBytes = TRUE;
  }
  g_pLast.store(&table, std::memory_order_release);
  return &table;
}

}  // namespace

BOOL zoMbcsHasLeadBytes() { return sfnActiveTable()->m_bHasLeadBytes; }

const unsigned char* zoMbcsLeadTable(BOOL* pbHasLeadBytes) {
  const CLeadTable* p = sfnActiveTable();
  *pbHasLeadBytes = p->m_bHasLeadBytes;
  return p->m_arrLead;
}
