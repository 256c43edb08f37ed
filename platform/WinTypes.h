// platform/WinTypes.h — the Windows base types the library is written in.
//
// Sizes are those of the original platform: BOOL is a 32-bit int and DWORD
// a 32-bit unsigned number (not unsigned long, which is 64-bit here).
#ifndef ZOUNDATA_PLATFORM_WINTYPES_H_
#define ZOUNDATA_PLATFORM_WINTYPES_H_

#include <stddef.h>
#include <stdint.h>

#include "zoPlatformExport.h"

typedef int32_t BOOL;
#ifdef _WIN32
typedef unsigned long DWORD;  // 32-bit there, and the system headers' own type
#else
typedef uint32_t DWORD;
#endif
typedef uint32_t UINT;
typedef unsigned char BYTE;
typedef char TCHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const char* LPCTSTR;
typedef char* LPTSTR;
typedef int64_t __time64_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif

#endif  // ZOUNDATA_PLATFORM_WINTYPES_H_
