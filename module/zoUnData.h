// module/zoUnData.h — everything a host needs, in one include:
//   #include <zoUnData/zoUnData.h>
// brings the exported store and journal classes, gfnBuildFolders, and the
// platform types they are called with (CString, CTime, BOOL, CException),
// with the Windows profile functions and the storage library's interface.
#ifndef ZOUNDATA_MODULE_ZOUNDATA_H_
#define ZOUNDATA_MODULE_ZOUNDATA_H_

#include "afx.h"
#include "zoBuildFolders.h"
#include "zoSSFile.h"
#include "zoTimeBombData.h"
#include "zoUndefData.h"
#include "zoVersion.h"

#endif  // ZOUNDATA_MODULE_ZOUNDATA_H_
