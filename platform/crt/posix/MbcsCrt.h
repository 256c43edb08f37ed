// platform/crt/posix/MbcsCrt.h — the run-time's multibyte functions, ours
// on POSIX, which has none of them.
#ifndef ZOUNDATA_PLATFORM_CRT_MBCSCRT_H_
#define ZOUNDATA_PLATFORM_CRT_MBCSCRT_H_

#include "WinTypes.h"

extern "C" {
// The default code page, until a first _setmbcp, is the ANSI code page
// Windows gives the locale of the environment (LC_ALL, else LC_CTYPE, else
// LANG, as the C library takes them): zoMbcsCodePageOfLocale.
// Sets the active code page. 0 on success; -1 (and no change) for a code
// page other than 932, 936, 949, 950, 1252 or 65001.
ZOPLATFORM_API int _setmbcp(int nCodePage);
// The active code page.
ZOPLATFORM_API int _getmbcp(void);
// Non-zero when c is a lead byte under the active code page.
ZOPLATFORM_API int _ismbblead(unsigned int c);
// Compares two zero-terminated byte strings: 0 when equal, <0 or >0 by the
// order of their characters. A single byte's value is the byte taken as an
// unsigned number, a double-byte character's is lead * 256 + trail; with no
// lead bytes in the code page this is the order of the bytes. NULL compares
// as the empty string.
ZOPLATFORM_API int _mbscmp(const unsigned char* s1, const unsigned char* s2);
}

// The ANSI code page Windows gives a locale of that language and territory
// ("ja_JP.UTF-8", "zh_TW", "de_DE@euro"), among those above: 932 for
// Japanese, 949 for Korean, 950 for Chinese of Taiwan, Hong Kong and Macao,
// 936 for other Chinese, and 1252 (the Western code page) for every other
// locale, "C", "POSIX", none and NULL included; the languages whose Windows
// code page is another single-byte one (1250, 1251, 1253 to 1258, 874),
// which the stand-in does not keep, get 1252 too.
ZOPLATFORM_API int zoMbcsCodePageOfLocale(const char* pszLocale);

#endif  // ZOUNDATA_PLATFORM_CRT_MBCSCRT_H_
