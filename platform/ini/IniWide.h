// platform/ini/IniWide.h — text of the active code page to UTF-16 LE and
// back: the system's conversions under the INI engine's UTF-16 files (not
// installed). posix/IniWide.cpp converts with the C library's iconv,
// win32/IniWide.cpp with MultiByteToWideChar and WideCharToMultiByte.
// Thread-safe.
#ifndef ZOUNDATA_PLATFORM_INI_INIWIDE_H_
#define ZOUNDATA_PLATFORM_INI_INIWIDE_H_

#include <stddef.h>

#include <string>

// The n bytes at p (text of the active code page) as UTF-16 LE in
// *pstrWide. FALSE when a character cannot be converted (then *pstrWide
// holds no meaning). Throws std::bad_alloc.
bool zoIniToWide(const char* p, size_t n, std::string* pstrWide);
// The n bytes at p (UTF-16 LE, n even) as text of the active code page in
// *pstrText, each character that cannot be converted (one the code page
// lacks, half a surrogate pair) replaced by the system's default character.
// FALSE when a character was replaced. Throws std::bad_alloc.
bool zoIniFromWide(const char* p, size_t n, std::string* pstrText);

#endif  // ZOUNDATA_PLATFORM_INI_INIWIDE_H_
