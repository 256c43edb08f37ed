// tests/mfc-surface/afxwin.h — the part of MFC's afxwin.h the library may
// use: the support of an MFC extension DLL (AFX_EXTENSION_MODULE,
// AfxInitExtensionModule, AfxTermExtensionModule, CDynLinkLibrary), which
// the reference places in afxdll_.h, a header afxwin.h brings. Declared from
// the reference pages as afx.h here is, with MFC's signatures and nothing
// more.
#ifndef ZOUNDATA_TESTS_MFC_SURFACE_AFXWIN_H_
#define ZOUNDATA_TESTS_MFC_SURFACE_AFXWIN_H_

#include "afx.h"

struct CRuntimeClass;
class COleObjectFactory;

// The state of an extension DLL's module, filled by AfxInitExtensionModule.
struct AFX_EXTENSION_MODULE {
  BOOL bInitialized;
  HMODULE hModule;
  HMODULE hResource;
  CRuntimeClass* pFirstSharedClass;
  COleObjectFactory* pFirstSharedFactory;
};

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule);
void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

class CCmdTarget : public CObject {};

// Made on the heap when an extension DLL attaches: puts the DLL into the
// host's chain of modules; MFC deletes it.
class CDynLinkLibrary : public CCmdTarget {
 public:
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
};

#endif  // ZOUNDATA_TESTS_MFC_SURFACE_AFXWIN_H_
