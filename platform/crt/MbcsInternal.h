// platform/crt/MbcsInternal.h — what the platform's byte-wise fast paths ask
// of the active code page (not installed): crt/posix/Mbcs.cpp and
// crt/win32/Mbcs.cpp answer.
#ifndef ZOUNDATA_PLATFORM_CRT_MBCSINTERNAL_H_
#define ZOUNDATA_PLATFORM_CRT_MBCSINTERNAL_H_

#include "WinTypes.h"

// TRUE when the active code page has lead bytes (Mbcs.h), so that byte-wise
// fast paths know when they may skip the character walk.
BOOL zoMbcsHasLeadBytes();
// The active code page's lead bytes: 256 entries, non-zero for a lead byte;
// *pbHasLeadBytes FALSE when there is none. Valid for the process's life.
const unsigned char* zoMbcsLeadTable(BOOL* pbHasLeadBytes);

#endif  // ZOUNDATA_PLATFORM_CRT_MBCSINTERNAL_H_
