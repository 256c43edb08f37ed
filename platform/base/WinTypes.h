// platform/base/WinTypes.h — the Windows base types the library is written in.
//
// Sizes are those of the original platform: BOOL is a 32-bit int and DWORD
// a 32-bit unsigned number (not unsigned long, which is 64-bit here).
#ifndef ZOUNDATA_PLATFORM_BASE_WINTYPES_H_
#define ZOUNDATA_PLATFORM_BASE_WINTYPES_H_

#include <stddef.h>
#include <stdint.h>

#include <type_traits>

#include "zoPlatformExport.h"

typedef int32_t BOOL;
// Where unsigned long is 32 bits (Windows) DWORD is unsigned long, the
// system headers' own type; where it is 64 bits, a 32-bit unsigned int.
typedef std::conditional<sizeof(unsigned long) == 4, unsigned long, uint32_t>::type DWORD;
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

#endif  // ZOUNDATA_PLATFORM_BASE_WINTYPES_H_
