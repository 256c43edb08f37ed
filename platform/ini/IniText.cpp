// platform/ini/IniText.cpp — which files are UTF-16, and their text converted
// both ways with a check that it comes back.
#include "IniText.h"

#include <string.h>

#include "IniWide.h"

void CIniText::fnLoad(const char* p, size_t n) {
  m_strDecoded.clear();
  m_bMarkOnly = false;
  m_bWritable = true;
  m_nKind = kAnsi;
  m_pText = p;
  m_nText = n;
  if (n >= 2 && static_cast<unsigned char>(p[0]) == 0xFE && static_cast<unsigned char>(p[1]) == 0xFF) {
    m_nKind = kUtf16Be;
    m_pText = "";
    m_nText = 0;
    m_bWritable = false;
    return;
  }
  if (n < 2 || static_cast<unsigned char>(p[0]) != 0xFF || static_cast<unsigned char>(p[1]) != 0xFE) return;
  m_nKind = kUtf16Le;
  m_pText = "";
  m_nText = 0;
  m_bMarkOnly = n == 2;
  const size_t nBody = (n - 2) & ~static_cast<size_t>(1);
  bool bExact = zoIniFromWide(p + 2, nBody, &m_strDecoded) && nBody == n - 2;
  // Exact only when the text also goes back to the same bytes (a code page
  // may give two of its characters one UTF-16 form).
  if (bExact) {
    std::string strBack;
    bExact = zoIniToWide(m_strDecoded.data(), m_strDecoded.size(), &strBack) && strBack.size() == nBody &&
             memcmp(strBack.data(), p + 2, nBody) == 0;
  }
  m_bWritable = bExact;
  m_pText = m_strDecoded.data();
  m_nText = m_strDecoded.size();
}

bool CIniText::fnEncode(std::string* pstrText) const {
  if (!m_bWritable) return false;
  if (m_nKind == kAnsi) return true;
  std::string strText = (m_bMarkOnly && !pstrText->empty()) ? "\r\n" + *pstrText : *pstrText;
  std::string strWide, strBack;
  if (!zoIniToWide(strText.data(), strText.size(), &strWide)) return false;
  // What a read would make of it again must be the text itself.
  if (!zoIniFromWide(strWide.data(), strWide.size(), &strBack) || strBack != strText) return false;
  pstrText->assign("\xFF\xFE", 2);
  pstrText->append(strWide);
  return true;
}
