// tests/install/host/include_root.cpp — what a host's include path holds:
// every header of the library under <zoUnData/...>, and none of them by its
// bare name (nothing below include/zoUnData is on the path). Compiled into
// the hosts built with CMake and with pkg-config alike.
#include <zoUnData/zoUnData.h>

#if __has_include(<afx.h>)
#error "<afx.h> is on the host's path"
#endif
#if __has_include(<WinTypes.h>)
#error "<WinTypes.h> is on the host's path"
#endif
#if __has_include(<AfxString.h>)
#error "<AfxString.h> is on the host's path"
#endif
#if __has_include(<Profile.h>)
#error "<Profile.h> is on the host's path"
#endif
#if __has_include(<zoPlatformExport.h>)
#error "<zoPlatformExport.h> is on the host's path"
#endif
#if __has_include(<zoSSFile.h>)
#error "<zoSSFile.h> is on the host's path"
#endif
#if __has_include(<zoUnData.h>)
#error "<zoUnData.h> is on the host's path"
#endif
#if __has_include(<zoUndefData.h>)
#error "<zoUndefData.h> is on the host's path"
#endif
#if __has_include(<zoTimeBombData.h>)
#error "<zoTimeBombData.h> is on the host's path"
#endif
#if __has_include(<zoBuildFolders.h>)
#error "<zoBuildFolders.h> is on the host's path"
#endif
#if __has_include(<zoVersion.h>)
#error "<zoVersion.h> is on the host's path"
#endif
// The seams are in no library, and their header nowhere a host looks.
#if __has_include(<zoUnData/TestSeams.h>)
#error "<zoUnData/TestSeams.h> is on the host's path"
#endif
