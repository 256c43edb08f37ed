// util/DataPath.cpp — the data-file path rule shared by the store and the
// journal.
#include "StdAfx.h"

#include "DataPath.h"

CString gfnMakeDataPath(const CString& strFirst, const CString& strSecond) {
  CString strPath = strFirst + "N" + strSecond;
  // Character-wise under the active code page: the trail byte of a
  // double-byte character is never taken for '*' or '/'.
  strPath.Replace('*', '_');
  strPath.Replace('/', '\\');
  return strPath;
}
