// platform/ini/IniText.cpp — UTF-16 LE files converted with iconv.
#include "IniText.h"

#include <errno.h>
#include <iconv.h>
#include <string.h>

#include <new>

#include "Mbcs.h"

namespace {

// iconv's name of the active code page.
const char* fnCodePageName() {
  switch (_getmbcp()) {
    case 1252: return "CP1252";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    default: return "UTF-8";
  }
}

// One conversion descriptor, closed with its owner.
class CConverter {
 public:
  CConverter(const char* pszTo, const char* pszFrom) : m_cd(iconv_open(pszTo, pszFrom)) {}
  ~CConverter() {
    if (IsOpen()) iconv_close(m_cd);
  }
  CConverter(const CConverter&) = delete;
  CConverter& operator=(const CConverter&) = delete;
  bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts the n bytes at p into *pstrOut. With a replacement (bReplace),
  // each character that cannot be converted becomes '?' (of nUnit bytes of
  // input, two for the two halves of a surrogate pair); without, the first
  // one fails the conversion. Returns whether every character converted
  // exactly. Throws std::bad_alloc.
  bool Convert(const char* p, size_t n, bool bReplace, size_t nUnit, std::string* pstrOut) {
    pstrOut->clear();
    iconv(m_cd, NULL, NULL, NULL, NULL);
    bool bExact = true;
    char* pIn = const_cast<char*>(p);
    size_t nIn = n;
    size_t nDone = 0;
    pstrOut->resize(n + n / 2 + 16);
    while (nIn > 0) {
      char* pOut = &(*pstrOut)[nDone];
      size_t nOut = pstrOut->size() - nDone;
      const size_t nResult = iconv(m_cd, &pIn, &nIn, &pOut, &nOut);
      nDone = static_cast<size_t>(pOut - pstrOut->data());
      if (nResult != static_cast<size_t>(-1)) {
        if (nResult != 0) bExact = false;  // converted, but not reversibly
        break;
      }
      if (errno == E2BIG) {
        pstrOut->resize(pstrOut->size() * 2);
        continue;
      }
      // EILSEQ: a character it cannot convert; EINVAL: one cut off at the end.
      bExact = false;
      if (!bReplace) break;
      size_t nSkip = nUnit;
      if (nUnit == 2 && nIn >= 4) {
        const unsigned nHigh = static_cast<unsigned char>(pIn[1]), nNext = static_cast<unsigned char>(pIn[3]);
        if (nHigh >= 0xD8 && nHigh <= 0xDB && nNext >= 0xDC && nNext <= 0xDF) nSkip = 4;  // a whole pair
      }
      if (nSkip > nIn) nSkip = nIn;
      pIn += nSkip;
      nIn -= nSkip;
      if (pstrOut->size() - nDone < 1) pstrOut->resize(pstrOut->size() * 2);
      (*pstrOut)[nDone++] = '?';
    }
    pstrOut->resize(nDone);
    return bExact;
  }

 private:
  iconv_t m_cd;
};

}  // namespace

void CIniText::Load(const char* p, size_t n) {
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
  CConverter in(fnCodePageName(), "UTF-16LE");
  if (!in.IsOpen()) {
    m_bWritable = false;
    return;
  }
  bool bExact = in.Convert(p + 2, nBody, true, 2, &m_strDecoded) && nBody == n - 2;
  // Exact only when the text also goes back to the same bytes (a code page
  // may give two of its characters one UTF-16 form).
  if (bExact) {
    std::string strBack;
    CConverter out("UTF-16LE", fnCodePageName());
    bExact = out.IsOpen() && out.Convert(m_strDecoded.data(), m_strDecoded.size(), false, 1, &strBack) &&
             strBack.size() == nBody && memcmp(strBack.data(), p + 2, nBody) == 0;
  }
  m_bWritable = bExact;
  m_pText = m_strDecoded.data();
  m_nText = m_strDecoded.size();
}

bool CIniText::Encode(std::string* pstrText) const {
  if (!m_bWritable) return false;
  if (m_nKind == kAnsi) return true;
  std::string strText = (m_bMarkOnly && !pstrText->empty()) ? "\r\n" + *pstrText : *pstrText;
  std::string strWide, strBack;
  CConverter out("UTF-16LE", fnCodePageName());
  CConverter in(fnCodePageName(), "UTF-16LE");
  if (!out.IsOpen() || !in.IsOpen()) return false;
  if (!out.Convert(strText.data(), strText.size(), false, 1, &strWide)) return false;
  // What a read would make of it again must be the text itself.
  if (!in.Convert(strWide.data(), strWide.size(), false, 2, &strBack) || strBack != strText) return false;
  pstrText->assign("\xFF\xFE", 2);
  pstrText->append(strWide);
  return true;
}
