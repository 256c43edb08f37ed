// platform/crt/win32/MbcsCrt.h — the run-time's multibyte functions on
// Windows: its own headers declare them.
#ifndef ZOUNDATA_PLATFORM_CRT_MBCSCRT_H_
#define ZOUNDATA_PLATFORM_CRT_MBCSCRT_H_

// _setmbcp, _getmbcp, _ismbblead, _mbscmp.
#include <mbctype.h>
#include <mbstring.h>

#endif  // ZOUNDATA_PLATFORM_CRT_MBCSCRT_H_
