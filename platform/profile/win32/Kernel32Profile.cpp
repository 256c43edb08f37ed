// platform/profile/win32/Kernel32Profile.cpp — kernel32's profile functions, found
// by name (Kernel32Profile.h).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "Kernel32Profile.h"

namespace {

// Passes profile reads and writes on to the functions kernel32 exports, each looked up by name at
// its first call and kept in a function-local static. The lookup matters because
// ProfileKernel32.cpp defines functions of the same names, so a plain call could come back to
// those and recurse without end.
typedef DWORD(WINAPI* PFNGETPROFILESTRING)(LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD, LPCSTR);
typedef BOOL(WINAPI* PFNWRITEPROFILESTRING)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);

// kernel32's function of that name, or NULL. kernel32.dll is in every
// process and stays loaded.
template <class PFN>
PFN sfnKernel32(const char* pszName) {
  HMODULE hKernel32 = GetModuleHandleA("kernel32.dll");
  if (hKernel32 == NULL) return NULL;
  // The step through void (*)(void) keeps compilers from warning about a cast between unlike
  // function types.
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)(void)>(GetProcAddress(hKernel32, pszName)));
}

}  // namespace

DWORD zoKernel32GetProfileString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault, LPSTR pszOut, DWORD nSize,
                                 LPCSTR pszFile) {
  static const PFNGETPROFILESTRING pfn = sfnKernel32<PFNGETPROFILESTRING>("GetPrivateProfileStringA");
  if (pfn != NULL) return pfn(pszSection, pszKey, pszDefault, pszOut, nSize, pszFile);
  // Without the function a read yields an empty string; pszDefault is not copied.
  if (pszOut != NULL && nSize > 0) pszOut[0] = '\0';
  return 0;
}

BOOL zoKernel32WriteProfileString(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue, LPCSTR pszFile) {
  static const PFNWRITEPROFILESTRING pfn = sfnKernel32<PFNWRITEPROFILESTRING>("WritePrivateProfileStringA");
  return pfn != NULL ? pfn(pszSection, pszKey, pszValue, pszFile) : FALSE;
}
