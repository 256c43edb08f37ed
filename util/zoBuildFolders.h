// util/zoBuildFolders.h — gfnBuildFolders, the exported folder builder.
#ifndef ZOUNDATA_UTIL_ZOBUILDFOLDERS_H_
#define ZOUNDATA_UTIL_ZOBUILDFOLDERS_H_

#include "afx.h"
#include "zoUnDataExport.h"

// Creates the folder strPath and every missing folder above it, outermost
// first. Each "//" becomes one backslash (left to right, no overlap); then
// every folder in front of a backslash (but not the empty text before a
// leading one) is tried with _mkdir, then the whole path. Failures are
// ignored: a folder the platform would not create is simply missing. The
// caller's string is a copy and never changes. Multibyte-aware; uses no
// stack frame per folder. Raises nothing of its own (CMemoryException* may
// pass when copying the text runs out of memory).
ZOUNDATA_API void gfnBuildFolders(CString strPath);

#endif  // ZOUNDATA_UTIL_ZOBUILDFOLDERS_H_
