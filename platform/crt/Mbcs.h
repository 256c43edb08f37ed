// platform/crt/Mbcs.h — the run-time's multibyte helpers and the active code page.
//
// The active code page is process-wide. 932, 936, 949 and 950 have lead bytes
// (a lead byte and the byte after it form one character, whose trail byte may
// look like '\\', '/', '*', '[', ']' or '='); 1252 and 65001 have none that
// can hide an ASCII byte. The default is the ANSI code page Windows gives the
// locale (MbcsCrt.h). Thread-safe.
#ifndef ZOUNDATA_PLATFORM_CRT_MBCS_H_
#define ZOUNDATA_PLATFORM_CRT_MBCS_H_

#include <stddef.h>

#include "WinTypes.h"

// The run-time's own functions (_setmbcp, _getmbcp, _ismbblead, _mbscmp):
// declared by the platform's run-time header, or ours where it has none.
#include "MbcsCrt.h"

// Byte length of the character starting at p[0] within nLeft bytes: 2 for a
// lead byte followed by another byte, else 1.
inline int zoCharLen(const char* p, int nLeft) {
  return (nLeft > 1 && _ismbblead(static_cast<unsigned char>(p[0]))) ? 2 : 1;
}

// Writes the n bytes at pSrc to pDst (which may be pSrc) with every ASCII
// letter that is a character of its own lowered: the case fold of names
// matched without regard to case. The two bytes of a double-byte character
// of the active code page are copied as they are, so its trail byte never
// folds.
ZOPLATFORM_API void zoMbcsFold(const char* pSrc, size_t n, char* pDst);

// TRUE when the n1 bytes at p1 and the n2 bytes at p2 are equal under
// zoMbcsFold.
ZOPLATFORM_API BOOL zoMbcsEqualNoCase(const char* p1, size_t n1, const char* p2, size_t n2);

#endif  // ZOUNDATA_PLATFORM_CRT_MBCS_H_
