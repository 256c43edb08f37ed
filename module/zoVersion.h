// module/zoVersion.h — the library's version.
#ifndef ZOUNDATA_MODULE_ZOVERSION_H_
#define ZOUNDATA_MODULE_ZOVERSION_H_

#include "zoExport.h"

#define ZOUNDATA_VERSION_MAJOR 1
#define ZOUNDATA_VERSION_MINOR 0
#define ZOUNDATA_VERSION_PATCH 0
#define ZOUNDATA_VERSION_STRING "1.0.0"

// The version of the loaded library, "major.minor.patch" (may differ from
// the headers a host was compiled with).
ZOUNDATA_API const char* zoUnDataVersion();

#endif  // ZOUNDATA_MODULE_ZOVERSION_H_
