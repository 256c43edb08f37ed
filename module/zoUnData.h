// module/zoUnData.h — everything a host needs, in one include:
//   #include <zoUnData/zoUnData.h>
// brings the exported store and journal classes, gfnBuildFolders, and the
// platform types they are called with (CString, CTime, BOOL, CException),
// with the Windows profile functions, the storage library's interface, and
// the file service's account of why a file could not be read or written
// (zoGetLastFileFailure), which a host asks after a failed load or save.
#ifndef ZOUNDATA_MODULE_ZOUNDATA_H_
#define ZOUNDATA_MODULE_ZOUNDATA_H_

#include "FileService.h"
#include "afx.h"
#include "zoBuildFolders.h"
#include "zoSSFile.h"
#include "zoTimeBombData.h"
#include "zoUndefData.h"
#include "zoVersion.h"

#endif  // ZOUNDATA_MODULE_ZOUNDATA_H_
