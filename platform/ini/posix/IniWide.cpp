// platform/ini/posix/IniWide.cpp — the code page and UTF-16 LE, with iconv.
#include <errno.h>
#include <iconv.h>

#include "IniWide.h"
#include "Mbcs.h"

namespace {

// iconv's name of the active code page.
const char* sfnCodePageName() {
  switch (_getmbcp()) {
    case 1252:
      return "CP1252";
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    default:
      return "UTF-8";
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

  // Converts the n bytes at p into *pstrOut. With bReplace, each character
  // that cannot be converted becomes '?' (skipping nUnit bytes of input, or
  // the four of a whole surrogate pair); without, the first one ends the
  // conversion. Returns whether every character converted exactly.
  bool Convert(const char* p, size_t n, bool bReplace, size_t nUnit, std::string* pstrOut) {
    pstrOut->clear();
    if (!IsOpen()) return false;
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
      if (pstrOut->size() == nDone) pstrOut->resize(pstrOut->size() * 2);
      (*pstrOut)[nDone++] = '?';
    }
    pstrOut->resize(nDone);
    return bExact;
  }

 private:
  iconv_t m_cd;
};

}  // namespace

bool zoIniToWide(const char* p, size_t n, std::string* pstrWide) {
  CConverter converter("UTF-16LE", sfnCodePageName());
  return converter.Convert(p, n, false, 1, pstrWide);
}

bool zoIniFromWide(const char* p, size_t n, std::string* pstrText) {
  CConverter converter(sfnCodePageName(), "UTF-16LE");
  return converter.Convert(p, n, true, 2, pstrText);
}
