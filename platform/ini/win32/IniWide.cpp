// platform/ini/win32/IniWide.cpp — the code page and UTF-16 LE, with
// MultiByteToWideChar and WideCharToMultiByte.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <mbctype.h>  // _getmbcp: the run-time's own on Windows
#include <string.h>
#include <windows.h>

#include <climits>
#include <new>

#include "IniWide.h"

bool zoIniToWide(const char* p, size_t n, std::string* pstrWide) {
  pstrWide->clear();
  if (n == 0) return true;
  if (n > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  const UINT nCodePage = static_cast<UINT>(_getmbcp());
  const int nChars = MultiByteToWideChar(nCodePage, MB_ERR_INVALID_CHARS, p, static_cast<int>(n), NULL, 0);
  if (nChars <= 0) return false;
  std::wstring strWide(static_cast<size_t>(nChars), L'\0');
  if (MultiByteToWideChar(nCodePage, MB_ERR_INVALID_CHARS, p, static_cast<int>(n), &strWide[0], nChars) != nChars)
    return false;
  // wchar_t is UTF-16 LE on Windows.
  pstrWide->assign(reinterpret_cast<const char*>(strWide.data()), strWide.size() * 2);
  return true;
}

bool zoIniFromWide(const char* p, size_t n, std::string* pstrText) {
  pstrText->clear();
  if (n < 2) return true;
  if (n / 2 > static_cast<size_t>(INT_MAX)) throw std::bad_alloc();
  std::wstring strWide(n / 2, L'\0');
  memcpy(&strWide[0], p, (n / 2) * 2);
  const UINT nCodePage = static_cast<UINT>(_getmbcp());
  const int nWide = static_cast<int>(strWide.size());
  // UTF-8 reports a character it cannot convert only by failing (and takes
  // no default character); the other code pages say whether they used it.
  bool bExact = true;
  BOOL bDefaultUsed = FALSE;
  const bool bUtf8 = nCodePage == CP_UTF8;
  int nBytes = WideCharToMultiByte(nCodePage, bUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, strWide.data(),
                                   nWide, NULL, 0, NULL, bUtf8 ? NULL : &bDefaultUsed);
  DWORD dwFlags = bUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  if (nBytes <= 0) {
    bExact = false;
    dwFlags = 0;
    // UTF-8 cannot carry a lone surrogate; it reads '?', as a character
    // another code page lacks does.
    for (size_t i = 0; bUtf8 && i < strWide.size(); i++) {
      const wchar_t c = strWide[i];
      const bool bHigh = c >= 0xD800 && c <= 0xDBFF, bLow = c >= 0xDC00 && c <= 0xDFFF;
      const bool bPaired = bHigh && i + 1 < strWide.size() && strWide[i + 1] >= 0xDC00 && strWide[i + 1] <= 0xDFFF;
      if (bPaired)
        i++;
      else if (bHigh || bLow)
        strWide[i] = L'?';
    }
    nBytes = WideCharToMultiByte(nCodePage, 0, strWide.data(), nWide, NULL, 0, NULL, NULL);
    if (nBytes <= 0) return false;
  }
  pstrText->resize(static_cast<size_t>(nBytes));
  WideCharToMultiByte(nCodePage, dwFlags, strWide.data(), nWide, &(*pstrText)[0], nBytes, NULL,
                      bUtf8 ? NULL : &bDefaultUsed);
  return bExact && !bDefaultUsed;
}
