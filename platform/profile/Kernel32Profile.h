// platform/profile/Kernel32Profile.h — kernel32's own profile functions, for the
// build whose profile functions are kernel32's (ZO_KERNEL32_PROFILE; not
// installed).
//
// The platform exports functions of the same names, so kernel32's are
// looked up in kernel32.dll by name, once. Each call is kernel32's, with its
// results: a read gives the count copied, a write TRUE when kernel32 says it
// wrote. Should a function not be found, a read copies "" and a write fails.
#ifndef ZOUNDATA_PLATFORM_PROFILE_KERNEL32PROFILE_H_
#define ZOUNDATA_PLATFORM_PROFILE_KERNEL32PROFILE_H_

#include "WinTypes.h"

DWORD zoKernel32GetProfileString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault, LPSTR pszOut, DWORD nSize,
                                 LPCSTR pszFile);
BOOL zoKernel32WriteProfileString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue, LPCSTR pszFile);

#endif  // ZOUNDATA_PLATFORM_PROFILE_KERNEL32PROFILE_H_
