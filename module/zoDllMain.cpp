// module/zoDllMain.cpp — the DLL's entry point when the class library is MFC
// (ZO_CLASS_LIBRARY=MFC; this file is built for no other): the library is
// an MFC extension DLL, and its start-up and shut-down are MFC's own
// support for one. On attach it initialises the extension module and puts
// the DLL into the host's chain of modules (a CDynLinkLibrary, which MFC
// owns and deletes); on detach MFC cleans up after it. The library keeps no
// state of its own beyond this one record of MFC's.
#include <afxwin.h>
#include <afxdllx.h>

namespace {

// The extension DLL's module state, which MFC fills on attach.
AFX_EXTENSION_MODULE g_moduleZoUnData = {FALSE, NULL, NULL, NULL, NULL};

}  // namespace

extern "C" int APIENTRY DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID /*lpReserved*/) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    // A DLL that MFC could not initialise is not loaded.
    if (!AfxInitExtensionModule(g_moduleZoUnData, hInstance)) return 0;
    new CDynLinkLibrary(g_moduleZoUnData);
  } else if (dwReason == DLL_PROCESS_DETACH) {
    AfxTermExtensionModule(g_moduleZoUnData);
  }
  return 1;
}
