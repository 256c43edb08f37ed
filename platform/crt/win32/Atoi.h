// platform/crt/win32/Atoi.h — zoAtoi: the run-time's own atoi (not
// installed). The Windows run-time's atoi differs from the C library's
// elsewhere (its long is 32 bits, and a number beyond int wraps): it is its
// own reference.
#ifndef ZOUNDATA_PLATFORM_CRT_ATOI_H_
#define ZOUNDATA_PLATFORM_CRT_ATOI_H_

#include <stdlib.h>

#include "WinTypes.h"

inline int zoAtoi(LPCSTR psz) { return atoi(psz); }

#endif  // ZOUNDATA_PLATFORM_CRT_ATOI_H_
