// tests/mfc-surface/afxdllx.h — stands for MFC's afxdllx.h, which the
// reference's code for an extension DLL includes once, in the file of its
// DllMain. Nothing the library calls is declared here: the extension-DLL
// support it uses is in afxwin.h.
#ifndef ZOUNDATA_TESTS_MFC_SURFACE_AFXDLLX_H_
#define ZOUNDATA_TESTS_MFC_SURFACE_AFXDLLX_H_

#include "afxwin.h"

#endif  // ZOUNDATA_TESTS_MFC_SURFACE_AFXDLLX_H_
