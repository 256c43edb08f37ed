// util/DataPath.h — the data-file path rule shared by the store and the
// journal: first text, "N", second text; then every '*' becomes '_'; then
// every '/' becomes one backslash (multibyte-aware). Internal.
#ifndef ZOUNDATA_UTIL_DATAPATH_H_
#define ZOUNDATA_UTIL_DATAPATH_H_

#include "StdAfx.h"

// The full path; throws CMemoryException* when memory runs out.
CString gfnMakeDataPath(const CString& strFirst, const CString& strSecond);

#endif  // ZOUNDATA_UTIL_DATAPATH_H_
