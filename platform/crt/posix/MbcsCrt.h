// platform/crt/posix/MbcsCrt.h — the run-time's multibyte functions, ours
// on POSIX, which has none of them.
#ifndef ZOUNDATA_PLATFORM_CRT_MBCSCRT_H_
#define ZOUNDATA_PLATFORM_CRT_MBCSCRT_H_

#include "WinTypes.h"

extern "C" {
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

#endif  // ZOUNDATA_PLATFORM_CRT_MBCSCRT_H_
